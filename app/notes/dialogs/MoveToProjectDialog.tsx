// Moves a note to Personal or to another active project. The move runs in the notes store, which
// reports its failures; the dialog closes at once.
import { useMemo } from "react";
import { useTranslation } from "react-i18next";
import type { NoteRow } from "../../db";
import { useQuery } from "../../state/tarnlet-react";
import { useProjectOrder } from "../../stores/features/projectsHooks";
import { projectsTable } from "../../stores/features/projectsTables";
import { Button } from "../../ui/Button";
import { DialogFrame } from "../../ui/DialogFrame";
import { ColorDot } from "../../ui/markers";
import { Text } from "../../ui/Text";
import { moveTargets } from "./moveTargets";
import { useNoteServices } from "../noteServices";
import "./noteDialogs.css";

export interface MoveToProjectDialogProps {
  note: Pick<NoteRow, "id" | "project_id">;
  onClose: () => void;
}

export function MoveToProjectDialog({ note, onClose }: MoveToProjectDialogProps) {
  const { t } = useTranslation();
  const services = useNoteServices();
  const projects = useQuery(projectsTable.all());
  const order = useProjectOrder();
  const targets = useMemo(
    () => moveTargets(note.project_id, projects, order),
    [note.project_id, projects, order],
  );

  const choose = (targetProjectId: string | null) => {
    void services
      .notes()
      .operations.moveNote({ id: note.id, targetProjectId })
      .promise.catch(() => undefined);
    onClose();
  };

  return (
    <DialogFrame title={t("notes.move.title")} width={360} onClose={onClose}>
      {targets.length === 0 ? (
        <Text as="div" size={3} color="color11">
          {t("notes.move.empty")}
        </Text>
      ) : (
        <div className="move-targets">
          {targets.map((target) => (
            <Button
              key={target.projectId ?? ""}
              variant="borderless"
              className="note-dialog-choice"
              icon={
                // Personal has no colour; its name still lines up with the projects' names.
                <ColorDot
                  size="sm"
                  style={target.project ? { background: target.project.color } : { visibility: "hidden" }}
                />
              }
              onClick={() => choose(target.projectId)}
            >
              {target.project?.name ?? t("projects.personal")}
            </Button>
          ))}
        </div>
      )}
      <div className="ui-dialog-buttons">
        <Button onClick={onClose}>{t("common.cancel")}</Button>
      </div>
    </DialogFrame>
  );
}
