// Asks for the user's display name and stores it through the profile store. Enter anywhere saves
// (nothing while the trimmed name is empty); a failed save keeps the dialog open and is logged.
import { useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { logger } from "../host/logger";
import { errorMessage } from "../api/errors";
import { Button } from "./Button";
import { DialogFrame } from "./DialogFrame";
import { useProfileStore } from "./profileStoreContext";
import { TextField } from "./TextField";
import { useDocumentEnter } from "./useDocumentEnter";

export interface DisplayNameDialogProps {
  currentName: string;
  /** Defaults to `settings.profile.editProfile`. */
  title?: string;
  onClose: () => void;
}

export function DisplayNameDialog({ currentName, title, onClose }: DisplayNameDialogProps) {
  const { t } = useTranslation();
  const profileStore = useProfileStore();
  const [name, setName] = useState(currentName);
  const [saving, setSaving] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  const trimmed = name.trim();

  const save = () => {
    if (!trimmed || saving) return;
    setSaving(true);
    profileStore.operations.setName(trimmed).then(
      () => onClose(),
      (error: unknown) => {
        setSaving(false);
        void logger.error(`display name save failed: ${errorMessage(error)}`);
      },
    );
  };
  useDocumentEnter(save);

  return (
    <DialogFrame
      title={title ?? t("settings.profile.editProfile")}
      description={t("settings.profile.namePrompt")}
      width={420}
      onClose={onClose}
      initialFocus={field}
    >
      <TextField
        ref={field}
        value={name}
        onChange={(e) => setName(e.target.value)}
        placeholder={t("settings.profile.displayNamePlaceholder")}
        autoCorrect="off"
        autoCapitalize="off"
        spellCheck={false}
        autoComplete="off"
      />
      <div className="ui-dialog-buttons">
        <Button size={3} onClick={onClose}>
          {t("common.cancel")}
        </Button>
        <Button size={3} disabled={!trimmed || saving} onClick={save}>
          {t("common.save")}
        </Button>
      </div>
    </DialogFrame>
  );
}
