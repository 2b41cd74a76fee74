// "What's New": the given release notes in a scrolling list over the dimmed window. The backdrop,
// Escape and the close button all close it.
import { useTranslation } from "react-i18next";
import { ReleaseNotesList } from "./ReleaseNotesList";
import type { ReleaseNote } from "../stores/page/releaseNotes";
import { Button } from "../ui/Button";
import { DialogFrame } from "../ui/DialogFrame";

export interface ReleaseNotesDialogProps {
  notes: readonly ReleaseNote[];
  onClose: () => void;
}

export function ReleaseNotesDialog({ notes, onClose }: ReleaseNotesDialogProps) {
  const { t } = useTranslation();
  return (
    <DialogFrame
      title={t("releaseNotes.title")}
      width={560}
      maxHeight="70vh"
      panelStyle={{ maxWidth: "90vw" }}
      onClose={onClose}
    >
      <div style={{ flex: "1 1 auto", minHeight: 0, overflowY: "auto" }}>
        <ReleaseNotesList notes={notes} />
      </div>
      <div className="ui-dialog-buttons">
        <Button size={3} variant="active" onClick={onClose}>
          {t("common.close")}
        </Button>
      </div>
    </DialogFrame>
  );
}
