import { chunkArray } from "./chunkArray";
import { compareIds, flag, groups } from "./sqlText";
import type { ReconcileProjectKind, ReconcileKind, ReconcileQueueRow, ReconcileRunRow } from "./tableRows";
import type { DbAdapter, SqlParam } from "./types";

export interface ReconcileNotePlanRow {
  noteId: string;
  /** Fetch even when the local copy is current. */
  force: boolean;
  /** Had unpushed changes at planning time: marked dirty again after hydration. */
  wasDirty: boolean;
}

export interface ReconcileProjectItem {
  kind: ReconcileProjectKind;
  entity_id: string;
}

export interface ReconcilePlan {
  noteRows: readonly ReconcileNotePlanRow[];
  projectItems: readonly ReconcileProjectItem[];
  manifestNoteIds: readonly string[];
  /** Number of note rows; the denominator of the progress shown. */
  total: number;
}

export type ReconcileNoteItem = Pick<ReconcileQueueRow, "entity_id" | "force" | "was_dirty">;

// Project items per multi-row insert and ids per delete keep every statement at 5000 parameters
// or fewer, well below the 32766 SQLite binds.
const PROJECT_ITEMS_PER_INSERT = 2000;
const IDS_PER_DELETE = 5000;

// A plan's notes and manifest ids go as one JSON array of ids a statement, which SQLite reads
// itself: the statement is prepared once whatever the plan's size, and neither side handles a
// parameter a row. For 10^4 notes the statements with a parameter a value took about 20 ms of
// SQLite's time, most of it preparing texts of 5000-8000 parameters that run once.
const INSERT_NOTE_ROWS =
  "INSERT OR IGNORE INTO reconcile_queue (kind, entity_id, force, was_dirty) " +
  "SELECT 'note', value, ?, ? FROM json_each(?)";
const INSERT_MANIFEST_IDS =
  "INSERT OR IGNORE INTO reconcile_manifest_notes (note_id) SELECT value FROM json_each(?)";

/**
 * The note rows by id, in the order of their keys (each row then goes at the end of the index
 * instead of anywhere in it), one per note: of a note given twice the first is kept.
 */
function firstOfEachNote(rows: readonly ReconcileNotePlanRow[]): ReconcileNotePlanRow[] {
  const seen = new Set<string>();
  const first = rows.filter((row) => !seen.has(row.noteId) && seen.add(row.noteId));
  return first.sort((a, b) => compareIds(a.noteId, b.noteId));
}

interface FlaggedIds {
  force: number;
  wasDirty: number;
  ids: string[];
}

/** The ids of the rows by their flags, each list in the rows' order. */
function byFlags(rows: readonly ReconcileNotePlanRow[]): FlaggedIds[] {
  const lists = new Map<string, FlaggedIds>();
  for (const row of rows) {
    const force = flag(row.force);
    const wasDirty = flag(row.wasDirty);
    const key = `${force}${wasDirty}`;
    let list = lists.get(key);
    if (!list) lists.set(key, (list = { force, wasDirty, ids: [] }));
    list.ids.push(row.noteId);
  }
  return [...lists.values()];
}

const CLEAR_ALL = [
  "DELETE FROM reconcile_queue",
  "DELETE FROM reconcile_manifest_notes",
  "DELETE FROM reconcile_run",
];

/**
 * The durable plan of a reconcile pass: the run row, the queue of work items and the manifest's
 * note ids. Holds no state of its own.
 */
export class ReconcileRepository {
  constructor(readonly db: DbAdapter) {}

  withTx(tx: DbAdapter): ReconcileRepository {
    return tx === this.db ? this : new ReconcileRepository(tx);
  }

  async hasPending(): Promise<boolean> {
    const rows = await this.db.select<{ n: number }>("SELECT EXISTS(SELECT 1 FROM reconcile_run) AS n");
    return rows[0]?.n === 1;
  }

  async getRun(): Promise<ReconcileRunRow | undefined> {
    const rows = await this.db.select<ReconcileRunRow>("SELECT * FROM reconcile_run WHERE id = 1");
    return rows[0];
  }

  /** Replaces any plan, pending or half done, by a new unplanned run. */
  async enqueuePlan({ force }: { force: boolean }): Promise<void> {
    await this.db.transaction(async (tx) => {
      for (const sql of CLEAR_ALL) await tx.execute(sql);
      await tx.execute(
        "INSERT INTO reconcile_run (id, force, planned, total, attempts) VALUES (1, ?, 0, 0, 0)",
        [flag(force)],
      );
    });
  }

  /**
   * Fills the queue and the manifest set from `plan` and marks the run planned, all or nothing.
   * The host runs a transaction's statements in the order they are sent: they all go at once, the
   * commit with them, so that the transaction waits for the host's work and not also for the page
   * between statements.
   */
  async expandPlan(plan: ReconcilePlan): Promise<void> {
    await this.db.transaction((tx) => {
      const writes: Promise<unknown>[] = [
        tx.execute("DELETE FROM reconcile_queue"),
        tx.execute("DELETE FROM reconcile_manifest_notes"),
      ];
      // The note rows and the manifest's go in the order of their keys, one statement for each
      // pair of flags (nearly always one: a plan is forced or not, and few notes are dirty); the
      // project items are handed out in the order they were queued (by rowid).
      for (const { force, wasDirty, ids } of byFlags(firstOfEachNote(plan.noteRows))) {
        writes.push(tx.execute(INSERT_NOTE_ROWS, [force, wasDirty, JSON.stringify(ids)]));
      }
      if (plan.manifestNoteIds.length > 0) {
        const manifestIds = [...plan.manifestNoteIds].sort(compareIds);
        writes.push(tx.execute(INSERT_MANIFEST_IDS, [JSON.stringify(manifestIds)]));
      }
      for (const chunk of chunkArray(plan.projectItems, PROJECT_ITEMS_PER_INSERT)) {
        const params: SqlParam[] = [];
        for (const item of chunk) params.push(item.kind, item.entity_id);
        writes.push(
          tx.execute(
            "INSERT OR IGNORE INTO reconcile_queue (kind, entity_id) VALUES " +
              groups("(?, ?)", chunk.length),
            params,
          ),
        );
      }
      writes.push(tx.execute("UPDATE reconcile_run SET planned = 1, total = ? WHERE id = 1", [plan.total]));
      // A failure fails the commit, with its error.
      Promise.all(writes).catch(() => undefined);
      tx.allSent();
    });
  }

  /** Purges first, then loads, each in the order they were queued. */
  getProjectItems(): Promise<ReconcileProjectItem[]> {
    return this.db.select<ReconcileProjectItem>(
      "SELECT kind, entity_id FROM reconcile_queue WHERE kind IN ('project_load', 'project_purge') " +
        "ORDER BY kind = 'project_purge' DESC, rowid",
    );
  }

  /** The queued notes with the lowest ids first. */
  getPendingNoteChunk(limit = 100): Promise<ReconcileNoteItem[]> {
    return this.db.select<ReconcileNoteItem>(
      "SELECT entity_id, force, was_dirty FROM reconcile_queue WHERE kind = 'note' ORDER BY entity_id LIMIT ?",
      [limit],
    );
  }

  /** Every queued note, the lowest ids first. */
  listPendingNotes(): Promise<ReconcileNoteItem[]> {
    return this.db.select<ReconcileNoteItem>(
      "SELECT entity_id, force, was_dirty FROM reconcile_queue WHERE kind = 'note' ORDER BY entity_id",
    );
  }

  async countPendingNotes(): Promise<number> {
    const rows = await this.db.select<{ n: number }>(
      "SELECT COUNT(*) AS n FROM reconcile_queue WHERE kind = 'note'",
    );
    return rows[0]?.n ?? 0;
  }

  async loadManifestNoteIds(): Promise<Set<string>> {
    const rows = await this.db.select<{ note_id: string }>("SELECT note_id FROM reconcile_manifest_notes");
    return new Set(rows.map((r) => r.note_id));
  }

  /** The live ordinary notes the plan's manifest does not list, with their server clocks. */
  listUnlistedLiveNotes(): Promise<{ id: string; server_clock: number | null }[]> {
    return this.db.select(
      "SELECT id, server_clock FROM notes WHERE deleted_locally = 0 AND type = 'note' " +
        "AND id NOT IN (SELECT note_id FROM reconcile_manifest_notes)",
    );
  }

  /** Counts one more start of the pass; the new count, or 0 when no run is pending. */
  async bumpRunAttempts(): Promise<number> {
    await this.db.execute("UPDATE reconcile_run SET attempts = attempts + 1 WHERE id = 1");
    const rows = await this.db.select<{ attempts: number }>(
      "SELECT attempts FROM reconcile_run WHERE id = 1",
    );
    return rows[0]?.attempts ?? 0;
  }

  async resetRunAttempts(): Promise<void> {
    await this.db.execute("UPDATE reconcile_run SET attempts = 0 WHERE id = 1");
  }

  async deleteItem(kind: ReconcileKind, entityId: string): Promise<void> {
    await this.db.execute("DELETE FROM reconcile_queue WHERE kind = ? AND entity_id = ?", [kind, entityId]);
  }

  /** Every statement is sent at once, in order (the adapter runs them in that order). */
  async deleteItems(kind: ReconcileKind, entityIds: readonly string[]): Promise<void> {
    await Promise.all(
      chunkArray(entityIds, IDS_PER_DELETE).map((chunk) =>
        this.db.execute(
          `DELETE FROM reconcile_queue WHERE kind = ? AND entity_id IN (${groups("?", chunk.length)})`,
          [kind, ...chunk],
        ),
      ),
    );
  }

  /**
   * Ends the pass: all three tables emptied in one transaction, the statements sent at once with
   * the commit (the host runs them in order; a failure fails the commit).
   */
  async finishRun(): Promise<void> {
    await this.db.transaction((tx) => {
      Promise.all(CLEAR_ALL.map((sql) => tx.execute(sql))).catch(() => undefined);
      tx.allSent();
    });
  }

  /** Gives the plan up; the same as `finishRun`. */
  abandonAll(): Promise<void> {
    return this.finishRun();
  }
}
