// Which notes a feed holds: the key that tells two filters apart and the test of one row.
import type { NoteFilter, NoteRow } from "../../db";

const flagPart = (value: boolean | undefined): string => (value === undefined ? "" : String(value));

/** Equal for filters that select the same notes by their fields; an absent and an empty filter share it. */
export function feedFilterKey(filter?: NoteFilter | null): string {
  const project =
    filter == null || filter.projectId === undefined
      ? "__all__"
      : filter.projectId === null
        ? "__personal__"
        : filter.projectId;
  const tags = [...(filter?.tags ?? [])].sort().join(",");
  return [
    project,
    flagPart(filter?.isTask),
    flagPart(filter?.isDone),
    flagPart(filter?.archived),
    flagPart(filter?.hasReminder),
    tags,
  ].join(":");
}

export type FilterableRow = Pick<
  NoteRow,
  "type" | "project_id" | "is_task" | "is_done" | "archived" | "reminder_at"
>;

const flagMatches = (column: number, wanted: boolean | undefined): boolean =>
  wanted === undefined || column === (wanted ? 1 : 0);

/** Whether the row passes every condition of the filter but its tags, which only the database can tell. */
export function matchesNoteFilter(row: FilterableRow, filter?: NoteFilter | null): boolean {
  if (row.type !== "note") return false;
  if (filter == null) return true;
  if (filter.projectId === null && row.project_id !== null) return false;
  if (typeof filter.projectId === "string" && row.project_id !== filter.projectId) return false;
  if (filter.hasReminder === true && row.reminder_at === null) return false;
  return (
    flagMatches(row.is_task, filter.isTask) &&
    flagMatches(row.is_done, filter.isDone) &&
    flagMatches(row.archived, filter.archived)
  );
}
