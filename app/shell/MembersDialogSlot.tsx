// Where the members dialog of a project opens from the project menu. The dialog itself is not
// built yet: until it is, the slot draws nothing and closes at once.
import { useEffect } from "react";
import type { ProjectRow } from "../db/rows";

export function MembersDialogSlot({
  onClose,
}: {
  project: Pick<ProjectRow, "id" | "name">;
  onClose: () => void;
}) {
  useEffect(() => onClose(), [onClose]);
  return null;
}
