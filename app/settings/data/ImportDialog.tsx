// The dialog that shows an archive's projects and imports the ones the user keeps chosen. Escape
// and the backdrop close it, but not while the import runs.
import { useTranslation } from "react-i18next";
import type { ExportPreview } from "../../docs";
import { useScopedStore, useStoreValue } from "../../state/corvel-react";
import { Button } from "../../ui/Button";
import { DialogFrame } from "../../ui/DialogFrame";
import { Spinner } from "../../ui/Spinner";
import { Text } from "../../ui/Text";
import { createImportDialogStore } from "./importDialogStore";

export interface ImportDialogProps {
  manifest: ExportPreview;
  onImport: (indices: number[]) => Promise<void>;
  onClose: () => void;
}

export function ImportDialog({ manifest, onImport, onClose }: ImportDialogProps) {
  const { t } = useTranslation();
  const store = useScopedStore(() => createImportDialogStore(manifest.projects.length), [manifest]);
  const selected = useStoreValue(store, "selected");
  const importing = useStoreValue(store, "importing");
  const allSelected = selected.length === manifest.projects.length;
  return (
    <DialogFrame
      title={t("importDialog.title")}
      width={420}
      onClose={() => {
        if (!store.get("importing")) onClose();
      }}
    >
      <div className="settings-import-head">
        <Text size={3}>{t("importDialog.selectProjects")}</Text>
        {manifest.projects.length > 1 && (
          <button type="button" className="settings-text-button" onClick={() => store.operations.toggleAll()}>
            <Text size={3} style={{ color: "var(--blue10)" }}>
              {allSelected ? t("importDialog.deselectAll") : t("importDialog.selectAll")}
            </Text>
          </button>
        )}
      </div>
      <div className="settings-import-list" role="group" aria-label={t("importDialog.selectProjects")}>
        {manifest.projects.map((project, index) => {
          const on = selected.includes(index);
          const counts =
            t("notes.count", { count: project.noteCount }) +
            (project.attachmentCount > 0
              ? `, ${t("attachments.count", { count: project.attachmentCount })}`
              : "");
          return (
            <button
              key={index}
              type="button"
              role="checkbox"
              aria-checked={on}
              className="settings-import-row"
              data-selected={on ? "" : undefined}
              onClick={() => store.operations.toggle(index)}
            >
              <span className="settings-import-check" aria-hidden>
                {on ? "✓" : ""}
              </span>
              <span className="settings-import-text">
                <Text size={3} weight={500}>
                  {project.name ?? t("importDialog.personalNotes")}
                </Text>
                <Text size={2} color="color10">
                  {counts}
                </Text>
              </span>
              {project.color !== null && (
                <span className="settings-import-dot" style={{ background: project.color }} aria-hidden />
              )}
            </button>
          );
        })}
      </div>
      <div className="ui-dialog-buttons">
        <Button size={3} disabled={importing} onClick={onClose}>
          {t("common.cancel")}
        </Button>
        <Button
          size={3}
          variant="active"
          disabled={importing || selected.length === 0}
          onClick={() => store.operations.run({ onImport, onClose })}
        >
          {importing ? <Spinner size={14} /> : t("importDialog.importCount", { count: selected.length })}
        </Button>
      </div>
    </DialogFrame>
  );
}
