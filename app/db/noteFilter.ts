import type { NoteColumns } from "./rows";
import { flag, groups } from "./sqlText";
import type { SqlParam } from "./types";

/** The columns a filter reads besides the tags. */
export type FilterColumns = Pick<
  NoteColumns,
  "type" | "project_id" | "is_task" | "is_done" | "archived" | "reminder_at"
>;

/** The same columns for a select's list. */
export const filterColumnList = "type, project_id, is_task, is_done, archived, reminder_at";

/** Whether every filter that reads no tags takes both rows or neither. */
export function sameFilterColumns(a: FilterColumns, b: FilterColumns): boolean {
  return (
    a.type === b.type &&
    a.project_id === b.project_id &&
    a.is_task === b.is_task &&
    a.is_done === b.is_done &&
    a.archived === b.archived &&
    a.reminder_at === b.reminder_at
  );
}

/** Which notes a list or count covers; every field is optional. */
export interface NoteFilter {
  /** Unset: every note; null: personal notes only; an id: that project's notes. */
  projectId?: string | null;
  isTask?: boolean;
  isDone?: boolean;
  archived?: boolean;
  /** true: only notes with a reminder; false adds no condition. */
  hasReminder?: boolean;
  /** The note carries every listed tag, compared without regard to case. */
  tags?: readonly string[];
}

/**
 * Tags as the tag column compares them: its NOCASE collation folds the ASCII letters A-Z and
 * nothing else. Two spellings of one tag would otherwise count twice towards the number of
 * distinct tags a note must carry, and no note could ever match.
 */
export function distinctTags(tags: readonly string[]): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const tag of tags) {
    const key = tag.replace(/[A-Z]/g, (c) => c.toLowerCase());
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(tag);
  }
  return out;
}

/** The term requiring every tag, with its parameters; null for no tags. */
export function tagTerm(tags: readonly string[] | undefined): { term: string; params: SqlParam[] } | null {
  const wanted = distinctTags(tags ?? []);
  if (wanted.length === 0) return null;
  return {
    term:
      `notes.id IN (SELECT note_id FROM note_tags WHERE tag IN (${groups("?", wanted.length)}) COLLATE NOCASE ` +
      `GROUP BY note_id HAVING COUNT(DISTINCT tag) = ?)`,
    params: [...wanted, wanted.length],
  };
}

/**
 * Appends the filter's WHERE terms and their parameters. The archive condition is written into
 * the text, never bound: the partial indexes on "archived = 0" serve a statement only when that
 * literal stands in it.
 */
export function appendNoteFilter(terms: string[], params: SqlParam[], filter?: NoteFilter): void {
  if (!filter) return;
  if (filter.projectId === null) {
    terms.push("project_id IS NULL");
  } else if (filter.projectId !== undefined) {
    terms.push("project_id = ?");
    params.push(filter.projectId);
  }
  if (filter.isTask !== undefined) {
    terms.push("is_task = ?");
    params.push(flag(filter.isTask));
  }
  if (filter.isDone !== undefined) {
    terms.push("is_done = ?");
    params.push(flag(filter.isDone));
  }
  if (filter.archived !== undefined) terms.push(filter.archived ? "archived = 1" : "archived = 0");
  if (filter.hasReminder === true) terms.push("reminder_at IS NOT NULL");
  const tags = tagTerm(filter.tags);
  if (tags) {
    terms.push(tags.term);
    params.push(...tags.params);
  }
}
