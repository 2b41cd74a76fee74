// The question before a project goes: "delete" for one only the user has, "leave" for a shared
// one. Both are carried out by leaving the project; the feeds are then loaded again.
import { useTranslation } from "react-i18next";
import type { ProjectRow } from "../db/rows";
import { ConfirmDialog } from "../ui/ConfirmDialog";
import { MarkupText } from "../ui/MarkupText";

export interface LeaveProjectConfirmProps {
  project: Pick<ProjectRow, "id" | "name">;
  shared: boolean;
  onConfirm: () => void;
  onClose: () => void;
}

export function LeaveProjectConfirm({ project, shared, onConfirm, onClose }: LeaveProjectConfirmProps) {
  const { t } = useTranslation();
  const label = shared ? t("projects.leaveProject") : t("projects.deleteProject");
  return (
    <ConfirmDialog
      title={label}
      confirmLabel={label}
      message={
        <MarkupText
          i18nKey={shared ? "projects.leaveConfirm" : "projects.deleteConfirm"}
          values={{ project: project.name }}
          components={{ b: <b style={{ fontWeight: 600 }} /> }}
        />
      }
      warning={shared ? t("projects.leaveWarning") : t("projects.deleteWarning")}
      onConfirm={onConfirm}
      onClose={onClose}
    />
  );
}
