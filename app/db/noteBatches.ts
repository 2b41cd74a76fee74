// The statements that write or read many notes at once for sync: merged versions saved with
// their clocks and tag rows in a few statements, the documents a merge starts from, the dirty
// rows a push seals, and the clean marks its results set. The notes repository hands them out.
import type { NoteProjection } from "./noteProjection";
import { chunkArray } from "./chunkArray";
import { filterColumnList, type FilterColumns } from "./noteFilter";
import type { NoteColumns, NoteType } from "./rows";
import { compareIds, flag, groups } from "./sqlText";
import type { DbAdapter, SqlParam } from "./types";

/** A merged version as the pull saves it. */
export interface PulledNote {
  id: string;
  owner_user_id: string;
  project_id: string | null;
  type: NoteType;
  created_at: number;
  updated_at: number;
  crdt_doc: Uint8Array;
  projection: NoteProjection;
  /** The clock of the newest version merged in; a row's clock never moves back. */
  server_clock: number;
}

/** What a merge starts from: a live row's stored document and creation time, and what filters read. */
export type MergeBase = Pick<NoteColumns, "id" | "crdt_doc" | "created_at"> & FilterColumns;

/** What a push reads of a dirty note. */
export type DirtyNote = Pick<
  NoteColumns,
  "id" | "type" | "project_id" | "created_at" | "server_clock" | "deleted_locally" | "dirty_at" | "crdt_doc"
>;

export interface CleanMark {
  noteId: string;
  serverClock: number;
  /** The `dirty_at` read before the push; the note stays dirty when it changed since. */
  dirtyAt: number | null;
}

// SQLite 3.40 binds at most 32766 parameters; these keep every statement well below (an upsert
// binds 15 a note). Each statement is a round trip to the host: a batch of a thousand versions
// takes one select, two upserts and one statement each for its tag rows.
const IDS_PER_SELECT = 1000;
const NOTES_PER_UPSERT = 500;
const TAGS_PER_INSERT = 1000;
const MARKS_PER_UPDATE = 1000;
const DIRTY_PER_SELECT = 1000;

const UPSERT_PULLED_HEAD =
  "INSERT INTO notes (id, owner_user_id, project_id, type, created_at, updated_at, crdt_doc, plaintext, " +
  "html, is_task, is_done, archived, reminder_at, import_id, server_clock) VALUES ";
const UPSERT_PULLED_TAIL =
  " ON CONFLICT(id) DO UPDATE SET owner_user_id = excluded.owner_user_id, " +
  "project_id = excluded.project_id, type = excluded.type, created_at = excluded.created_at, " +
  "updated_at = excluded.updated_at, crdt_doc = excluded.crdt_doc, plaintext = excluded.plaintext, " +
  "html = excluded.html, is_task = excluded.is_task, is_done = excluded.is_done, " +
  "archived = excluded.archived, reminder_at = excluded.reminder_at, import_id = excluded.import_id, " +
  "server_clock = MAX(COALESCE(notes.server_clock, 0), excluded.server_clock)";
const PULLED_GROUP = "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

/**
 * The rows in the order of the notes' creation times. Four of the indexes on notes lead with the
 * creation time, which ids (random) say nothing of: in id order each row goes anywhere in each of
 * them; in this order the rows of a statement walk them from one end to the other. SQLite's work
 * for 10^4 new notes measured about a sixth less.
 */
function inCreationOrder(notes: readonly PulledNote[]): PulledNote[] {
  return [...notes].sort((a, b) => a.created_at - b.created_at || compareIds(a.id, b.id));
}

/**
 * Upserts the rows (one statement per 500) and replaces their tag rows (one delete, one insert);
 * the dirty and deletion marks of existing rows are left as they were. Runs on the caller's
 * transaction, whose host runs its statements in the order they were sent: they all go at once,
 * the new tag rows after the notes they name, so that the transaction waits for the host's work
 * and not also for a round trip per statement.
 */
export function savePulledNotes(tx: DbAdapter, notes: readonly PulledNote[]): Promise<unknown> {
  if (notes.length === 0) return Promise.resolve();
  const writes: Promise<unknown>[] = [];
  for (const chunk of chunkArray(inCreationOrder(notes), NOTES_PER_UPSERT)) {
    const params: SqlParam[] = [];
    for (const n of chunk) {
      const p = n.projection;
      params.push(n.id, n.owner_user_id, n.project_id, n.type, n.created_at, n.updated_at);
      params.push(n.crdt_doc, p.plaintext, p.html, flag(p.isTask), flag(p.isDone), flag(p.archived));
      params.push(p.reminderAt, p.importId, n.server_clock);
    }
    writes.push(
      tx.execute(UPSERT_PULLED_HEAD + groups(PULLED_GROUP, chunk.length) + UPSERT_PULLED_TAIL, params),
    );
  }
  writes.push(
    ...deleteTagsOf(tx, notes),
    ...insertTagsOf(
      tx,
      notes.map((n) => ({ id: n.id, tags: n.projection.tags })),
    ),
  );
  return Promise.all(writes);
}

/** Replaces the tag rows of every note given; of tags differing only in case the first is kept. */
export async function rewriteTagsOf(
  tx: DbAdapter,
  notes: readonly { id: string; tags: Iterable<string> }[],
): Promise<void> {
  await Promise.all([...deleteTagsOf(tx, notes), ...insertTagsOf(tx, notes)]);
}

// The statements are sent in order, all at once: a transaction's host and the outer adapter's
// queue both run them in that order.
function deleteTagsOf(tx: DbAdapter, notes: readonly { id: string }[]): Promise<unknown>[] {
  return chunkArray(
    notes.map((n) => n.id),
    IDS_PER_SELECT,
  ).map((ids) => tx.execute(`DELETE FROM note_tags WHERE note_id IN (${groups("?", ids.length)})`, ids));
}

// Of two tags differing only in case the first one sent is kept.
function insertTagsOf(
  tx: DbAdapter,
  notes: readonly { id: string; tags: Iterable<string> }[],
): Promise<unknown>[] {
  const pairs = notes.flatMap((n) => [...n.tags].map((tag) => [n.id, tag] as const));
  return chunkArray(pairs, TAGS_PER_INSERT).map((chunk) =>
    tx.execute(
      `INSERT INTO note_tags (note_id, tag) VALUES ${groups("(?, ?)", chunk.length)} ` +
        "ON CONFLICT(note_id, tag) DO NOTHING",
      chunk.flat(),
    ),
  );
}

/** The live rows among `ids` a merge starts from, by id. */
export async function readMergeBases(db: DbAdapter, ids: readonly string[]): Promise<Map<string, MergeBase>> {
  const bases = new Map<string, MergeBase>();
  for (const chunk of chunkArray(ids, IDS_PER_SELECT)) {
    const rows = await db.select<MergeBase>(
      `SELECT id, crdt_doc, created_at, ${filterColumnList} FROM notes ` +
        `WHERE deleted_locally = 0 AND id IN (${groups("?", chunk.length)})`,
      chunk,
    );
    for (const row of rows) bases.set(row.id, row);
  }
  return bases;
}

/**
 * Every dirty row (deleted ones too) with what a push needs of it, in the order the rows were
 * made, read a thousand at a time.
 */
export async function readDirtyNotes(db: DbAdapter): Promise<DirtyNote[]> {
  const notes: DirtyNote[] = [];
  for (let after = -1; ;) {
    // One row more than is taken: a next read is made only when there is something to read.
    const rows = await db.select<DirtyNote & { rowid: number }>(
      "SELECT rowid, id, type, project_id, created_at, server_clock, deleted_locally, dirty_at, crdt_doc " +
        "FROM notes WHERE dirty = 1 AND rowid > ? ORDER BY rowid LIMIT ?",
      [after, DIRTY_PER_SELECT + 1],
    );
    for (const { rowid: _, ...note } of rows.slice(0, DIRTY_PER_SELECT)) notes.push(note);
    if (rows.length <= DIRTY_PER_SELECT) return notes;
    after = rows[DIRTY_PER_SELECT - 1]!.rowid;
  }
}

/**
 * Marks pushed notes clean with their new clocks, one statement per 1000, each row on its own
 * condition: a note whose `dirty_at` changed since it was read stays dirty with its old clock.
 */
export async function markCleanMany(db: DbAdapter, marks: readonly CleanMark[]): Promise<void> {
  for (const chunk of chunkArray(marks, MARKS_PER_UPDATE)) {
    const params: SqlParam[] = [];
    for (const m of chunk) params.push(m.noteId, m.serverClock, m.dirtyAt);
    await db.execute(
      "WITH pushed(id, clock, seen) AS (VALUES " +
        groups("(?, ?, ?)", chunk.length) +
        ") UPDATE notes SET dirty = 0, server_clock = pushed.clock, dirty_at = NULL FROM pushed " +
        "WHERE notes.id = pushed.id AND (notes.dirty_at IS NULL OR notes.dirty_at = pushed.seen)",
      params,
    );
  }
}
