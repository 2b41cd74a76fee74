import type * as Y from "yjs";
import { patchUpdate, withLoadedDoc, type DocUpdate } from "./ydoc";

export interface NoteMeta {
  isTask: boolean;
  isDone: boolean;
  archived: boolean;
  timestamp: number | null;
  reminderAt: number | null;
  importId: string | null;
}

/** Missing fields stay as they are; null deletes `timestamp`, `reminder_at` or `import_id`. */
export interface NoteMetaPatch {
  isTask?: boolean;
  isDone?: boolean;
  archived?: boolean;
  timestamp?: number | null;
  reminderAt?: number | null;
  importId?: string | null;
}

export function numberOrNull(value: unknown): number | null {
  return typeof value === "number" ? value : null;
}

export function textOrNull(value: unknown): string | null {
  return typeof value === "string" ? value : null;
}

/** Reads the flags and times of a note's `meta` map; values of unexpected types read as false or null. */
export function readNoteMetaMap(meta: Y.Map<unknown>): NoteMeta {
  return {
    isTask: meta.get("is_task") === true,
    isDone: meta.get("is_done") === true,
    archived: meta.get("archived") === true,
    timestamp: numberOrNull(meta.get("timestamp")),
    reminderAt: numberOrNull(meta.get("reminder_at")),
    importId: textOrNull(meta.get("import_id")),
  };
}

export function readNoteMeta(update: DocUpdate): NoteMeta {
  return withLoadedDoc(update, (doc) => readNoteMetaMap(doc.getMap("meta")));
}

// Flags are stored only as true: clearing one deletes its key, so concurrent edits never
// fight over a false value.
function setFlag(meta: Y.Map<unknown>, key: string, on: boolean): void {
  if (on) meta.set(key, true);
  else meta.delete(key);
}

/** Sets the key, or deletes it for null. */
export function setOrDelete(meta: Y.Map<unknown>, key: string, value: unknown): void {
  if (value === null) meta.delete(key);
  else meta.set(key, value);
}

export function patchNoteMeta(update: DocUpdate, patch: NoteMetaPatch): DocUpdate {
  return patchUpdate(update, (doc) => {
    const meta = doc.getMap<unknown>("meta");
    if (patch.isTask !== undefined) {
      setFlag(meta, "is_task", patch.isTask);
      // A note that stops being a task cannot stay done.
      if (!patch.isTask) meta.delete("is_done");
    }
    if (patch.isDone !== undefined) setFlag(meta, "is_done", patch.isDone);
    if (patch.archived !== undefined) setFlag(meta, "archived", patch.archived);
    if (patch.timestamp !== undefined) setOrDelete(meta, "timestamp", patch.timestamp);
    if (patch.reminderAt !== undefined) setOrDelete(meta, "reminder_at", patch.reminderAt);
    if (patch.importId !== undefined) setOrDelete(meta, "import_id", patch.importId);
  });
}
