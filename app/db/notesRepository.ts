import * as Y from "yjs";

import { chunkArray } from "./chunkArray";
import type { NoteProjection, NoteProjector } from "./noteProjection";
import { appendNoteFilter, tagTerm, type NoteFilter } from "./noteFilter";
import { feedRowShape } from "./noteRowShape";
import { searchMatchExpression } from "./noteSearch";
import { flag, groups } from "./sqlText";
import type { DirtyNoteRow, FeedNoteRow, NoteRow, NoteSyncState, NoteType, ReminderRow } from "./rows";
import type { DbAdapter, SqlParam } from "./types";
import { maxVersion } from "./versions";

/** A page anchor: any record with the note's `created_at` and `id`. */
export interface NoteAnchor {
  created_at: number;
  id: string;
}

/** "older" pages towards the oldest note, anything else towards the newest. */
export type PageDirection = "older" | "newer";

/** What a save needs beside the document. */
export interface NoteSaveInput {
  id: string;
  owner_user_id: string;
  project_id: string | null;
  /** "note" when absent. */
  type?: NoteType;
  created_at: number;
  updated_at: number;
}

export interface NoteContentInput extends NoteSaveInput {
  crdt_doc: Uint8Array;
}

export interface SaveOptions {
  /** Marks the note for the next push (default false). */
  markDirty?: boolean;
  /** Raises the document's minimum reader version to the repository's (default true). */
  stamp?: boolean;
}

const BASE_TERMS = ["deleted_locally = 0", "type = 'note'"];

const UPSERT_NOTE =
  "INSERT INTO notes (id, owner_user_id, project_id, type, created_at, updated_at, crdt_doc, plaintext, " +
  "html, is_task, is_done, archived, reminder_at, import_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) " +
  "ON CONFLICT(id) DO UPDATE SET owner_user_id = excluded.owner_user_id, project_id = excluded.project_id, " +
  "type = excluded.type, created_at = excluded.created_at, updated_at = excluded.updated_at, " +
  "crdt_doc = excluded.crdt_doc, plaintext = excluded.plaintext, html = excluded.html, " +
  "is_task = excluded.is_task, is_done = excluded.is_done, archived = excluded.archived, " +
  "reminder_at = excluded.reminder_at, import_id = excluded.import_id";

const ATTACHMENT_COUNT =
  "(SELECT COUNT(*) FROM attachments WHERE note_id = notes.id AND deleted_locally = 0) AS attachment_count";

/** A whole row of `notes` with the number of its live attachments. */
const ROW_COLUMNS = `SELECT notes.*, ${ATTACHMENT_COUNT}`;

/**
 * A feed's row (FeedNoteRow): every column but the document, in table order, and the count. The
 * document is most of a note's bytes, and a page of notes never reads it.
 */
const FEED_COLUMNS = `SELECT ${feedRowShape.columns.slice(0, -1).join(", ")}, ${ATTACHMENT_COUNT}`;

const MARK_DIRTY = "UPDATE notes SET dirty = 1, dirty_at = ? WHERE id = ?";

// Keyset paging: the condition past an anchor and the order, for each direction.
const OLDER = { beyond: "(created_at, id) < (?, ?)", order: "ORDER BY created_at DESC, id DESC LIMIT ?" };
const NEWER = { beyond: "(created_at, id) > (?, ?)", order: "ORDER BY created_at ASC, id ASC LIMIT ?" };

/** The terms every list of ordinary notes starts with, then the filter's, with its parameters. */
function filteredTerms(filter?: NoteFilter): { terms: string[]; params: SqlParam[] } {
  const terms = [...BASE_TERMS];
  const params: SqlParam[] = [];
  appendNoteFilter(terms, params, filter);
  return { terms, params };
}

/** The derived columns as the upsert and the re-projection bind them, from `plaintext` to `import_id`. */
function projectionParams(projection: NoteProjection): SqlParam[] {
  return [
    projection.plaintext,
    projection.html,
    flag(projection.isTask),
    flag(projection.isDone),
    flag(projection.archived),
    projection.reminderAt,
    projection.importId,
  ];
}

function countOf(rows: { cnt: number }[]): number {
  return rows[0]?.cnt ?? 0;
}

/**
 * Reads and writes the notes of one database: `notes` (every note type), their tag rows, the
 * full-text index and the parked copies of notes of a project being left.
 */
export class NotesRepository {
  /** The head of every whole-row read. */
  static readonly SELECT_WITH_COUNT = `${ROW_COLUMNS} FROM notes`;
  /** The head of every read of a feed's rows. */
  static readonly SELECT_FEED_ROWS = `${FEED_COLUMNS} FROM notes`;

  /**
   * @param db the outer adapter or a transaction handle
   * @param minVersion raised into every saved document's `m` (none: documents keep theirs)
   */
  constructor(
    readonly db: DbAdapter,
    readonly projector: NoteProjector,
    readonly minVersion?: string,
  ) {}

  /** This repository on `tx`; code inside a transaction must use only this. */
  withTx(tx: DbAdapter): NotesRepository {
    return tx === this.db ? this : new NotesRepository(tx, this.projector, this.minVersion);
  }

  // --- filtered lists and counts

  async listPage(
    anchor: NoteAnchor | null,
    direction: PageDirection,
    limit: number,
    filter?: NoteFilter,
  ): Promise<FeedNoteRow[]> {
    const page = direction === "older" ? OLDER : NEWER;
    const { terms, params } = filteredTerms(filter);
    if (anchor) {
      terms.push(page.beyond);
      params.push(anchor.created_at, anchor.id);
    }
    params.push(limit);
    return this.db.select<FeedNoteRow>(
      `${NotesRepository.SELECT_FEED_ROWS} WHERE ${terms.join(" AND ")} ${page.order}`,
      params,
    );
  }

  /**
   * The newest page of the filter and the number of notes it matches, in one statement: a feed's
   * first window costs one round trip to the host instead of two.
   */
  async newestPage(limit: number, filter?: NoteFilter): Promise<{ rows: FeedNoteRow[]; total: number }> {
    const { terms, params } = filteredTerms(filter);
    const where = terms.join(" AND ");
    const rows = await this.db.select<FeedNoteRow & { page_total?: number }>(
      `${FEED_COLUMNS}, (SELECT COUNT(*) FROM notes WHERE ${where}) AS page_total FROM notes ` +
        `WHERE ${where} ${OLDER.order}`,
      [...params, ...params, limit],
    );
    const total = rows[0]?.page_total ?? 0;
    // The last column added: removing it leaves each row as the other reads build it.
    for (const row of rows) delete row.page_total;
    return { rows, total };
  }

  async listAround(
    noteId: string,
    before: number,
    after: number,
    filter?: NoteFilter,
  ): Promise<FeedNoteRow[]> {
    const { terms, params } = filteredTerms(filter);
    const head = `${NotesRepository.SELECT_FEED_ROWS} WHERE ${terms.join(" AND ")}`;
    const [anchor] = await this.db.select<FeedNoteRow>(`${head} AND id = ?`, [...params, noteId]);
    if (!anchor) return [];
    const past = [...params, anchor.created_at, noteId];
    const [older, newer] = await Promise.all([
      this.db.select<FeedNoteRow>(`${head} AND ${OLDER.beyond} ${OLDER.order}`, [...past, before]),
      this.db.select<FeedNoteRow>(`${head} AND ${NEWER.beyond} ${NEWER.order}`, [...past, after]),
    ]);
    return [...older.reverse(), anchor, ...newer];
  }

  async countBefore(row: NoteAnchor, filter?: NoteFilter): Promise<number> {
    const terms = [...BASE_TERMS, OLDER.beyond];
    const params: SqlParam[] = [row.created_at, row.id];
    appendNoteFilter(terms, params, filter);
    return this.count(terms, params);
  }

  async countAll(filter?: NoteFilter): Promise<number> {
    const { terms, params } = filteredTerms(filter);
    return this.count(terms, params);
  }

  async matchingIds(ids: readonly string[], filter?: NoteFilter): Promise<Set<string>> {
    if (ids.length === 0) return new Set();
    const { terms, params } = filteredTerms(filter);
    terms.push(`id IN (${groups("?", ids.length)})`);
    params.push(...ids);
    const rows = await this.db.select<{ id: string }>(
      `SELECT id FROM notes WHERE ${terms.join(" AND ")}`,
      params,
    );
    return new Set(rows.map((r) => r.id));
  }

  async listTasks(isDone: boolean, filter?: NoteFilter): Promise<NoteRow[]> {
    const { terms, params } = this.taskTerms(isDone, filter);
    return this.db.select<NoteRow>(
      `${NotesRepository.SELECT_WITH_COUNT} WHERE ${terms.join(" AND ")} ORDER BY updated_at DESC`,
      params,
    );
  }

  async countTasks(isDone: boolean, filter?: NoteFilter): Promise<number> {
    const { terms, params } = this.taskTerms(isDone, filter);
    return this.count(terms, params);
  }

  // Of the filter only the project, the archive flag and the tags narrow the task lists.
  private taskTerms(isDone: boolean, filter?: NoteFilter): { terms: string[]; params: SqlParam[] } {
    const terms = [...BASE_TERMS, "is_task = 1", isDone ? "is_done = 1" : "is_done = 0"];
    const params: SqlParam[] = [];
    if (filter) {
      appendNoteFilter(terms, params, {
        ...("projectId" in filter ? { projectId: filter.projectId } : {}),
        ...(filter.archived !== undefined ? { archived: filter.archived } : {}),
      });
      const tags = tagTerm(filter.tags);
      if (tags) {
        terms.push(tags.term);
        params.push(...tags.params);
      }
    }
    return { terms, params };
  }

  private async count(terms: string[], params: SqlParam[]): Promise<number> {
    const rows = await this.db.select<{ cnt: number }>(
      `SELECT COUNT(*) as cnt FROM notes WHERE ${terms.join(" AND ")}`,
      params,
    );
    return countOf(rows);
  }

  // --- look-ups and fixed lists

  listAll(): Promise<NoteRow[]> {
    return this.db.select<NoteRow>(
      `${NotesRepository.SELECT_WITH_COUNT} WHERE deleted_locally = 0 AND type = 'note' ORDER BY updated_at DESC`,
    );
  }

  async listAllIds(): Promise<string[]> {
    const rows = await this.db.select<{ id: string }>("SELECT id FROM notes WHERE deleted_locally = 0");
    return rows.map((r) => r.id);
  }

  async getById(id: string): Promise<NoteRow | undefined> {
    const rows = await this.db.select<NoteRow>(
      `${NotesRepository.SELECT_WITH_COUNT} WHERE id = ? AND deleted_locally = 0`,
      [id],
    );
    return rows[0];
  }

  /**
   * The feed rows of the notes of `ids` not deleted here (of every type), in the order of `ids`;
   * ids with no such note are left out.
   */
  feedRowsByIds(ids: readonly string[]): Promise<FeedNoteRow[]> {
    return this.feedRowsOf(ids, ["deleted_locally = 0"]);
  }

  async getByIdIncludingDeleted(id: string): Promise<NoteRow | undefined> {
    const rows = await this.db.select<NoteRow>(`${NotesRepository.SELECT_WITH_COUNT} WHERE id = ?`, [id]);
    return rows[0];
  }

  async findIdByIdOrImportId(value: string): Promise<string | undefined> {
    const rows = await this.db.select<{ id: string }>(
      "SELECT id FROM notes WHERE (id = ? OR import_id = ?) AND deleted_locally = 0 LIMIT 1",
      [value, value],
    );
    return rows[0]?.id;
  }

  listDueReminders(now: number): Promise<NoteRow[]> {
    return this.db.select<NoteRow>(
      `${NotesRepository.SELECT_WITH_COUNT} WHERE deleted_locally = 0 AND type = 'note' ` +
        "AND reminder_at IS NOT NULL AND reminder_at <= ? ORDER BY reminder_at ASC",
      [now],
    );
  }

  listScheduledReminders(): Promise<ReminderRow[]> {
    return this.db.select<ReminderRow>(
      "SELECT id, reminder_at, plaintext FROM notes WHERE deleted_locally = 0 AND type = 'note' " +
        "AND reminder_at IS NOT NULL ORDER BY reminder_at ASC",
    );
  }

  /** The owner's profile note in the project; personal when `projectId` is null or empty. */
  async getProfileNote(userId: string, projectId: string | null): Promise<NoteRow | undefined> {
    const rows = projectId
      ? await this.db.select<NoteRow>(
          `${NotesRepository.SELECT_WITH_COUNT} WHERE type = 'user_profile' AND owner_user_id = ? ` +
            "AND project_id = ? AND deleted_locally = 0",
          [userId, projectId],
        )
      : await this.db.select<NoteRow>(
          `${NotesRepository.SELECT_WITH_COUNT} WHERE type = 'user_profile' AND owner_user_id = ? ` +
            "AND project_id IS NULL AND deleted_locally = 0",
          [userId],
        );
    return rows[0];
  }

  listProjectProfiles(projectId: string): Promise<NoteRow[]> {
    return this.db.select<NoteRow>(
      `${NotesRepository.SELECT_WITH_COUNT} WHERE type = 'user_profile' AND project_id = ? AND deleted_locally = 0`,
      [projectId],
    );
  }

  /** Every note row of the project: deleted ones and every type included. */
  async listIdsInProject(projectId: string): Promise<string[]> {
    const rows = await this.db.select<{ id: string }>("SELECT id FROM notes WHERE project_id = ?", [
      projectId,
    ]);
    return rows.map((r) => r.id);
  }

  async listLeavingIds(projectId: string): Promise<string[]> {
    const rows = await this.db.select<{ id: string }>(
      "SELECT id FROM leaving_project_notes WHERE project_id = ?",
      [projectId],
    );
    return rows.map((r) => r.id);
  }

  /**
   * The ids of the live notes whose text holds every phrase of `text`, newest first; no phrase, no
   * query. The full-text index is read first and the matches sorted after, as SQLite plans the
   * full-row search; only the ids travel.
   */
  async searchIds(text: string): Promise<string[]> {
    const match = searchMatchExpression(text);
    if (match === null) return [];
    const rows = await this.db.select<{ id: string }>(
      "SELECT notes.id FROM notes_fts JOIN notes ON notes.rowid = notes_fts.rowid " +
        "WHERE notes_fts MATCH ? AND notes.deleted_locally = 0 AND notes.type = 'note' " +
        "ORDER BY notes.created_at DESC",
      [match],
    );
    return rows.map((r) => r.id);
  }

  /**
   * The live ordinary notes of `ids` as a feed shows them (without documents), in the order
   * given; an id without such a note is left out.
   */
  listByIds(ids: readonly string[]): Promise<FeedNoteRow[]> {
    return this.feedRowsOf(ids, BASE_TERMS);
  }

  /**
   * The feed rows of `ids` that meet every term, in the order of `ids`: one statement per few
   * hundred ids, all sent at once.
   */
  private async feedRowsOf(ids: readonly string[], terms: readonly string[]): Promise<FeedNoteRow[]> {
    const chunks = await Promise.all(
      chunkArray(ids, 500).map((chunk) =>
        this.db.select<FeedNoteRow>(
          `${NotesRepository.SELECT_FEED_ROWS} WHERE ${terms.join(" AND ")} AND id IN (${groups("?", chunk.length)})`,
          [...chunk],
        ),
      ),
    );
    const byId = new Map(chunks.flat().map((row) => [row.id, row]));
    return ids.flatMap((id) => byId.get(id) ?? []);
  }

  /** Live notes whose text holds every phrase of `text`, newest first; no phrase, no query. */
  async search(text: string): Promise<NoteRow[]> {
    const match = searchMatchExpression(text);
    if (match === null) return [];
    return this.db.select<NoteRow>(
      `${ROW_COLUMNS} FROM notes_fts JOIN notes ON notes.rowid = notes_fts.rowid ` +
        "WHERE notes_fts MATCH ? AND notes.deleted_locally = 0 AND notes.type = 'note' " +
        "ORDER BY notes.created_at DESC",
      [match],
    );
  }

  // --- sync bookkeeping reads

  getDirty(): Promise<DirtyNoteRow[]> {
    return this.db.select<DirtyNoteRow>(
      "SELECT id AS note_id, server_clock, dirty_at FROM notes WHERE dirty = 1",
    );
  }

  /** Note id to server clock, for every row that has a clock (deleted ones included). */
  async getAllClocks(): Promise<Map<string, number>> {
    const rows = await this.db.select<{ id: string; server_clock: number | null }>(
      "SELECT id, server_clock FROM notes",
    );
    const clocks = new Map<string, number>();
    for (const row of rows) if (row.server_clock !== null) clocks.set(row.id, row.server_clock);
    return clocks;
  }

  async getSyncState(id: string): Promise<NoteSyncState | undefined> {
    const rows = await this.db.select<NoteSyncState>(
      "SELECT id AS note_id, server_clock, dirty, dirty_at FROM notes WHERE id = ?",
      [id],
    );
    return rows[0];
  }

  // --- saving

  /**
   * Saves a note from its stored bytes: raises the document's `m` to this repository's minimum
   * version (unless `stamp` is false), then derives the queryable columns and tag rows from it.
   * The bytes are stored as given unless the stamp changed the document.
   */
  async saveContent(row: NoteContentInput, options: SaveOptions = {}): Promise<void> {
    const doc = new Y.Doc();
    try {
      Y.applyUpdate(doc, row.crdt_doc);
      let bytes = row.crdt_doc;
      if (options.stamp !== false && this.minVersion !== undefined) {
        const meta = doc.getMap<unknown>("meta");
        const held = meta.get("m");
        const stamped = maxVersion(typeof held === "string" ? held : "0.0.0", this.minVersion);
        if (stamped !== held) {
          meta.set("m", stamped);
          bytes = Y.encodeStateAsUpdate(doc);
        }
      }
      await this.persistContent(doc, bytes, row, options.markDirty ?? false);
    } finally {
      doc.destroy();
    }
  }

  /**
   * Saves a live document the caller keeps; never stamped, never marked dirty. A caller that has
   * already derived the document's projection hands it in.
   */
  saveContentFromDoc(
    doc: Y.Doc,
    row: NoteSaveInput,
    projection: NoteProjection = this.projector.fromDoc(doc),
  ): Promise<void> {
    return this.persistContent(doc, Y.encodeStateAsUpdate(doc), row, false, projection);
  }

  /**
   * Upserts the row with `bytes` and the columns derived from `doc`, rewrites its tag rows and
   * optionally marks it dirty, all in one transaction. The sync columns and the deletion mark of
   * an existing row are left as they were.
   */
  async persistContent(
    doc: Y.Doc,
    bytes: Uint8Array,
    row: NoteSaveInput,
    markDirty = false,
    // Before any statement: a document that cannot be projected leaves nothing written.
    projection: NoteProjection = this.projector.fromDoc(doc),
  ): Promise<void> {
    await this.db.transaction(async (tx) => {
      await tx.execute(UPSERT_NOTE, [
        row.id,
        row.owner_user_id,
        row.project_id,
        row.type ?? "note",
        row.created_at,
        row.updated_at,
        bytes,
        ...projectionParams(projection),
      ]);
      await this.rewriteNoteTags(tx, row.id, projection.tags);
      if (markDirty) await tx.execute(MARK_DIRTY, [Date.now(), row.id]);
    });
  }

  /** Replaces the note's tag rows; of tags differing only in case the first is kept. */
  async rewriteNoteTags(tx: DbAdapter, noteId: string, tags: Iterable<string>): Promise<void> {
    await tx.execute("DELETE FROM note_tags WHERE note_id = ?", [noteId]);
    const list = [...tags];
    if (list.length === 0) return;
    await tx.execute(
      `INSERT INTO note_tags (note_id, tag) VALUES ${groups("(?, ?)", list.length)} ` +
        "ON CONFLICT(note_id, tag) DO NOTHING",
      list.flatMap((tag) => [noteId, tag]),
    );
  }

  /** A live note's stored document. */
  async getDocument(noteId: string): Promise<Uint8Array | undefined> {
    const [stored] = await this.db.select<{ crdt_doc: Uint8Array | null }>(
      "SELECT crdt_doc FROM notes WHERE id = ? AND deleted_locally = 0",
      [noteId],
    );
    return stored?.crdt_doc ?? undefined;
  }

  /** Recomputes a live note's derived columns and tags from its stored document. */
  async reproject(noteId: string): Promise<boolean> {
    const document = await this.getDocument(noteId);
    if (!document) return false;
    const projection: NoteProjection = this.projector.fromUpdate(document);
    await this.db.transaction(async (tx) => {
      await tx.execute(
        "UPDATE notes SET plaintext = ?, html = ?, is_task = ?, is_done = ?, archived = ?, reminder_at = ?, " +
          "import_id = ? WHERE id = ?",
        [...projectionParams(projection), noteId],
      );
      await this.rewriteNoteTags(tx, noteId, projection.tags);
    });
    return true;
  }

  // --- sync bookkeeping writes

  async markDirty(noteId: string): Promise<void> {
    await this.db.execute(MARK_DIRTY, [Date.now(), noteId]);
  }

  /** Every statement is sent at once, in order (the adapter runs them in that order). */
  async markDirtyMany(noteIds: readonly string[]): Promise<void> {
    const now = Date.now();
    await Promise.all(
      chunkArray(noteIds, 500).map((chunk) =>
        this.db.execute(
          `UPDATE notes SET dirty = 1, dirty_at = ? WHERE id IN (${groups("?", chunk.length)})`,
          [now, ...chunk],
        ),
      ),
    );
  }

  /**
   * Clears the dirty mark after a push, unless the note was marked again meanwhile (its
   * `dirty_at` no longer equals the one read before the push).
   */
  async markClean(noteId: string, serverClock: number, dirtyAt: number | null): Promise<void> {
    await this.db.execute(
      "UPDATE notes SET dirty = 0, server_clock = ?, dirty_at = NULL WHERE id = ? AND (dirty_at IS NULL OR dirty_at = ?)",
      [serverClock, noteId, dirtyAt],
    );
  }

  /**
   * Records the note as the server now holds it, at this clock. The dirty mark is cleared as by
   * `markClean`, only when the note was not marked again since `dirtyAt` was read: an edit made
   * meanwhile goes up later, against this clock.
   */
  async recordSynced(noteId: string, serverClock: number, dirtyAt: number | null): Promise<void> {
    await this.db.execute(
      "UPDATE notes SET server_clock = ?, " +
        "dirty = CASE WHEN dirty_at IS NULL OR dirty_at = ? THEN 0 ELSE dirty END, " +
        "dirty_at = CASE WHEN dirty_at IS NULL OR dirty_at = ? THEN NULL ELSE dirty_at END WHERE id = ?",
      [serverClock, dirtyAt, dirtyAt, noteId],
    );
  }

  /**
   * Records the clock of a merged version. It only ever moves forward: a version served again
   * after a newer one is already contained, and the push must go on naming the newer clock.
   */
  async recordPulled(noteId: string, serverClock: number): Promise<void> {
    await this.db.execute("UPDATE notes SET server_clock = MAX(COALESCE(server_clock, 0), ?) WHERE id = ?", [
      serverClock,
      noteId,
    ]);
  }

  async clearSyncState(noteId: string): Promise<void> {
    await this.db.execute("UPDATE notes SET server_clock = NULL, dirty = 0, dirty_at = NULL WHERE id = ?", [
      noteId,
    ]);
  }

  // --- other row writes

  async touch(noteId: string): Promise<void> {
    await this.db.execute("UPDATE notes SET updated_at = ? WHERE id = ? AND deleted_locally = 0", [
      Date.now(),
      noteId,
    ]);
  }

  async softDelete(noteId: string): Promise<void> {
    await this.db.execute("UPDATE notes SET deleted_locally = 1 WHERE id = ?", [noteId]);
  }

  async deleteById(noteId: string): Promise<void> {
    await this.db.execute("DELETE FROM notes WHERE id = ?", [noteId]);
  }

  async deleteAllInProject(projectId: string): Promise<void> {
    await this.db.execute("DELETE FROM notes WHERE project_id = ?", [projectId]);
  }

  async deleteLeaving(projectId: string): Promise<void> {
    await this.db.execute("DELETE FROM leaving_project_notes WHERE project_id = ?", [projectId]);
  }

  async rebuildFtsIndex(): Promise<void> {
    await this.db.execute("INSERT INTO notes_fts(notes_fts) VALUES('rebuild')");
  }

  // --- moves of a project's notes

  /** Parks every note row of the project until the server confirms the leave; returns their ids. */
  moveToLeaving(projectId: string): Promise<string[]> {
    return this.db.transaction(async (tx) => {
      const rows = await tx.select<{ id: string }>("SELECT id FROM notes WHERE project_id = ?", [projectId]);
      await tx.execute("INSERT INTO leaving_project_notes SELECT * FROM notes WHERE project_id = ?", [
        projectId,
      ]);
      await tx.execute("DELETE FROM notes WHERE project_id = ?", [projectId]);
      return rows.map((r) => r.id);
    });
  }

  /** Restores the project's parked notes with their tag rows; returns their ids. */
  moveBackFromLeaving(projectId: string): Promise<string[]> {
    return this.db.transaction(async (tx) => {
      const rows = await tx.select<{ id: string }>(
        "SELECT id FROM leaving_project_notes WHERE project_id = ?",
        [projectId],
      );
      await tx.execute("INSERT INTO notes SELECT * FROM leaving_project_notes WHERE project_id = ?", [
        projectId,
      ]);
      await tx.execute("DELETE FROM leaving_project_notes WHERE project_id = ?", [projectId]);
      const bound = this.withTx(tx);
      for (const { id } of rows) await bound.reproject(id);
      return rows.map((r) => r.id);
    });
  }
}
