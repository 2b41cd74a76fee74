import { BoundedMap } from "./boundedMap";
import { chunkArray } from "./chunkArray";
import { placeholders } from "./sqlText";
import type { AttachmentRow } from "./tableRows";
import type { DbAdapter, SqlParam } from "./types";

/** What a new attachment row takes; a field left out is stored as NULL. */
export interface AttachmentInsert {
  id: string;
  note_id: string;
  mime_type?: string | null;
  width?: number | null;
  height?: number | null;
  filename?: string | null;
}

/** The server-side metadata of an attachment; every field is written, a missing one as NULL. */
export interface AttachmentMetadata {
  mime_type?: string | null;
  width?: number | null;
  height?: number | null;
  filename?: string | null;
  c?: number | null;
  m?: string | null;
}

/** Notes whose lists the cache holds at most. */
export const attachmentListCacheSize = 500;

/** Ids per IN list: well under SQLite's parameter limit. */
const IDS_PER_STATEMENT = 500;

const LIST_BY_NOTE = "SELECT * FROM attachments WHERE note_id = ? AND deleted_locally = 0";

const INSERT =
  "INSERT INTO attachments (id, note_id, mime_type, width, height, filename, pending_upload) VALUES (?, ?, ?, ?, ?, ?, ";

/**
 * The attachment rows of one database, with a per-note cache of each note's live rows. The cache
 * belongs to this instance and only its own writes invalidate it: a caller whose decision must
 * be current reads with `listByNoteIdUncached`. A transaction gets a child that reads through
 * this instance's cache until its first write, then works on a private copy, which this
 * instance adopts when the transaction commits.
 */
export class AttachmentsRepository {
  private listCache: BoundedMap<string, AttachmentRow[]>;
  private ownsCache: boolean;
  private readonly txChildren = new WeakMap<DbAdapter, AttachmentsRepository>();

  constructor(readonly db: DbAdapter) {
    this.listCache = new BoundedMap(attachmentListCacheSize);
    this.ownsCache = true;
  }

  /** The child for `tx`, the same one for every call with that handle; itself for its own `db`. */
  withTx(tx: DbAdapter): AttachmentsRepository {
    if (tx === this.db) return this;
    const known = this.txChildren.get(tx);
    if (known) return known;
    const child = new AttachmentsRepository(tx);
    child.listCache = this.listCache;
    child.ownsCache = false;
    this.txChildren.set(tx, child);
    tx.onCommit(() => {
      this.listCache = child.listCache;
    });
    return child;
  }

  /** Copy on write: a child's first change goes to a private copy of the shared map. */
  ensureOwnCache(): void {
    if (this.ownsCache) return;
    this.listCache = this.listCache.clone();
    this.ownsCache = true;
  }

  invalidateNote(noteId: string): void {
    this.ensureOwnCache();
    this.listCache.delete(noteId);
  }

  invalidateAll(): void {
    this.ensureOwnCache();
    this.listCache.clear();
  }

  // --- writes

  async insertPending(attachment: AttachmentInsert): Promise<void> {
    await this.insert(attachment, 1);
  }

  async insertSynced(attachment: AttachmentInsert): Promise<void> {
    await this.insert(attachment, 0);
  }

  /** Known from the server, file still to fetch. A row that exists already stays as it is. */
  async insertPendingDownload(attachment: { id: string; note_id: string }): Promise<void> {
    await this.db.execute(
      "INSERT OR IGNORE INTO attachments (id, note_id, pending_download) VALUES (?, ?, 1)",
      [attachment.id, attachment.note_id],
    );
    this.invalidateNote(attachment.note_id);
  }

  async softDelete(id: string): Promise<void> {
    await this.db.execute("UPDATE attachments SET deleted_locally = 1 WHERE id = ?", [id]);
    this.invalidateAll();
  }

  async softDeleteByNoteId(noteId: string): Promise<void> {
    await this.db.execute(
      "UPDATE attachments SET deleted_locally = 1 WHERE note_id = ? AND deleted_locally = 0",
      [noteId],
    );
    this.invalidateNote(noteId);
  }

  async softDeleteByNoteIds(noteIds: readonly string[]): Promise<void> {
    await this.perChunk(
      noteIds,
      (list) =>
        `UPDATE attachments SET deleted_locally = 1 WHERE note_id IN (${list}) AND deleted_locally = 0`,
    );
  }

  async markUploaded(id: string): Promise<void> {
    await this.db.execute("UPDATE attachments SET pending_upload = 0 WHERE id = ?", [id]);
    this.invalidateAll();
  }

  /** Every live row that came from the server is to be fetched again. */
  async markAllPendingDownload(): Promise<void> {
    await this.db.execute(
      "UPDATE attachments SET pending_download = 1 WHERE deleted_locally = 0 AND pending_upload = 0",
    );
    this.invalidateAll();
  }

  async markDownloaded(id: string): Promise<void> {
    await this.db.execute("UPDATE attachments SET pending_download = 0 WHERE id = ?", [id]);
    this.invalidateAll();
  }

  async updateMetadata(id: string, meta: AttachmentMetadata): Promise<void> {
    await this.db.execute(
      "UPDATE attachments SET mime_type = ?, width = ?, height = ?, filename = ?, c = ?, m = ? WHERE id = ?",
      [
        meta.mime_type ?? null,
        meta.width ?? null,
        meta.height ?? null,
        meta.filename ?? null,
        meta.c ?? null,
        meta.m ?? null,
        id,
      ],
    );
    this.invalidateAll();
  }

  async deleteById(id: string): Promise<void> {
    await this.db.execute("DELETE FROM attachments WHERE id = ?", [id]);
    this.invalidateAll();
  }

  async deleteByNoteId(noteId: string): Promise<void> {
    await this.db.execute("DELETE FROM attachments WHERE note_id = ?", [noteId]);
    this.invalidateNote(noteId);
  }

  async deleteByNoteIds(noteIds: readonly string[]): Promise<void> {
    await this.perChunk(noteIds, (list) => `DELETE FROM attachments WHERE note_id IN (${list})`);
  }

  // --- reads

  /**
   * The note's live rows. A cached list is returned as it stands (the same array each time:
   * callers only read it); otherwise the rows are read and, unless this is a child that has not
   * written yet, cached.
   */
  async listByNoteId(noteId: string): Promise<AttachmentRow[]> {
    const cached = this.listCache.get(noteId);
    if (cached) return cached;
    const rows = await this.db.select<AttachmentRow>(LIST_BY_NOTE, [noteId]);
    if (this.ownsCache) this.listCache.set(noteId, rows);
    return rows;
  }

  /**
   * The note's live rows as the database holds them now, past any cache. For decisions that
   * must see writes made through other instances (bound to a transaction, inside it).
   */
  listByNoteIdUncached(noteId: string): Promise<AttachmentRow[]> {
    return this.db.select<AttachmentRow>(LIST_BY_NOTE, [noteId]);
  }

  /** Uploads still to do, except those of notes held for a project being left. */
  listAllPending(): Promise<AttachmentRow[]> {
    return this.db.select<AttachmentRow>(
      "SELECT * FROM attachments WHERE pending_upload = 1 AND deleted_locally = 0 AND note_id NOT IN (SELECT id FROM leaving_project_notes)",
    );
  }

  listPendingDeletion(): Promise<AttachmentRow[]> {
    return this.db.select<AttachmentRow>("SELECT * FROM attachments WHERE deleted_locally = 1");
  }

  /** Downloads still to do, soft-deleted rows included; parked ones and held notes' left out. */
  listPendingDownload(): Promise<AttachmentRow[]> {
    return this.db.select<AttachmentRow>(
      "SELECT * FROM attachments WHERE pending_download = 1 AND id NOT IN (SELECT attachment_id FROM attachment_reeval) AND note_id NOT IN (SELECT id FROM leaving_project_notes)",
    );
  }

  /** The ids of every row of those notes, soft-deleted ones included, chunk after chunk. */
  async listIdsByNoteIds(noteIds: readonly string[]): Promise<string[]> {
    const ids: string[] = [];
    for (const chunk of chunkArray(noteIds, IDS_PER_STATEMENT)) {
      const rows = await this.db.select<{ id: string }>(
        `SELECT id FROM attachments WHERE note_id IN (${placeholders(chunk.length)})`,
        chunk,
      );
      for (const row of rows) ids.push(row.id);
    }
    return ids;
  }

  /** The id of every row, soft-deleted ones included: every attachment file still owned. */
  async listAllIds(): Promise<string[]> {
    const rows = await this.db.select<{ id: string }>("SELECT id FROM attachments");
    return rows.map((row) => row.id);
  }

  async existsById(id: string): Promise<boolean> {
    const rows = await this.db.select("SELECT id FROM attachments WHERE id = ? LIMIT 1", [id]);
    return rows.length > 0;
  }

  private async insert(a: AttachmentInsert, pendingUpload: 0 | 1): Promise<void> {
    const params: SqlParam[] = [
      a.id,
      a.note_id,
      a.mime_type ?? null,
      a.width ?? null,
      a.height ?? null,
      a.filename ?? null,
    ];
    await this.db.execute(`${INSERT}${pendingUpload})`, params);
    this.invalidateNote(a.note_id);
  }

  /**
   * One statement per chunk of note ids, then the whole cache dropped. Nothing runs for an empty
   * list; when a chunk fails the cache stays as it was (callers run these in a transaction).
   */
  private async perChunk(noteIds: readonly string[], sql: (list: string) => string): Promise<void> {
    if (noteIds.length === 0) return;
    for (const chunk of chunkArray(noteIds, IDS_PER_STATEMENT)) {
      await this.db.execute(sql(placeholders(chunk.length)), chunk);
    }
    this.invalidateAll();
  }
}
