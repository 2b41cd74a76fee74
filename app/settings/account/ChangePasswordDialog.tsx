// The change-password dialog: the current password, the new one twice, and the switch that also
// replaces the account's keys. Escape and the backdrop close it even while saving.
import { useNavigate } from "react-router";
import { useTranslation } from "react-i18next";
import { useScopedStore, useStoreValue } from "../../state/corvel-react";
import { Button } from "../../ui/Button";
import { DialogFrame } from "../../ui/DialogFrame";
import { Spinner } from "../../ui/Spinner";
import { Text } from "../../ui/Text";
import { TextField } from "../../ui/TextField";
import { pageAccountActions, type AccountActions } from "./accountActions";
import { DialogError } from "./DialogError";
import { createChangePasswordStore } from "./changePasswordStore";
import { SwitchRow } from "./SwitchRow";

export interface ChangePasswordDialogProps {
  onClose: () => void;
  actions?: AccountActions;
}

const fields = [
  ["current", "settings.security.currentPassword"],
  ["next", "settings.security.newPassword"],
  ["confirm", "settings.security.confirmNewPassword"],
] as const;

export function ChangePasswordDialog({ onClose, actions = pageAccountActions }: ChangePasswordDialogProps) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const store = useScopedStore(() => createChangePasswordStore(actions), [actions]);
  const values = {
    current: useStoreValue(store, "current"),
    next: useStoreValue(store, "next"),
    confirm: useStoreValue(store, "confirm"),
  };
  const rotate = useStoreValue(store, "rotate");
  const error = useStoreValue(store, "error");
  const saving = useStoreValue(store, "saving");
  const save = () =>
    store.operations.save(() => {
      onClose();
      void navigate("/notes");
    });
  const filled = values.current !== "" && values.next !== "" && values.confirm !== "";
  return (
    <DialogFrame
      title={t("settings.security.changePassword")}
      description={t("settings.security.description")}
      width={420}
      onClose={onClose}
      onOpenAutoFocus={() => {}}
    >
      <div
        className="settings-dialog-form"
        onKeyDown={(event) => {
          if (event.key === "Enter") {
            event.preventDefault();
            save();
          }
        }}
      >
        {fields.map(([field, placeholder], i) => (
          <TextField
            key={field}
            type="password"
            autoFocus={i === 0}
            autoCorrect="off"
            autoCapitalize="off"
            spellCheck={false}
            placeholder={t(placeholder)}
            aria-label={t(placeholder)}
            value={values[field]}
            onChange={(event) => store.operations.setField({ field, value: event.target.value })}
          />
        ))}
        <SwitchRow
          label={t("settings.security.rotateKeys")}
          description={t("settings.security.rotateKeysDescription")}
          checked={rotate}
          disabled={saving}
          onCheckedChange={(checked) => store.operations.setRotate(checked)}
        />
        {values.next !== "" && values.confirm !== "" && (
          <Text size={2} color={values.next === values.confirm ? "green10" : "red10"}>
            {values.next === values.confirm
              ? t("settings.security.passwordsMatch")
              : t("auth.passwordsDoNotMatch")}
          </Text>
        )}
        <DialogError errorKey={error} />
      </div>
      <div className="ui-dialog-buttons">
        <Button size={3} disabled={saving} onClick={onClose}>
          {t("common.cancel")}
        </Button>
        <Button size={3} variant="active" disabled={!filled || saving} onClick={save}>
          {saving ? rotate ? t("settings.security.rotating") : <Spinner size={14} /> : t("common.save")}
        </Button>
      </div>
    </DialogFrame>
  );
}
