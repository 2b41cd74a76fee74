import { chunkArray } from "./chunkArray";
import { groups } from "./sqlText";
import type { PendingKeyRow } from "./tableRows";
import type { DbAdapter } from "./types";

const UPSERT =
  "INSERT INTO pending_key (note_id, project_id, epoch, entry, created_at) VALUES (?, ?, ?, ?, ?) " +
  "ON CONFLICT(note_id) DO UPDATE SET project_id = excluded.project_id, epoch = excluded.epoch, " +
  "entry = excluded.entry, created_at = excluded.created_at";

/**
 * Pulled notes parked until the key generation their envelope needs arrives. There is no foreign
 * key to notes: whoever deletes a note or purges a project deletes its parked entries here.
 */
export class PendingKeyRepository {
  constructor(readonly db: DbAdapter) {}

  withTx(tx: DbAdapter): PendingKeyRepository {
    return tx === this.db ? this : new PendingKeyRepository(tx);
  }

  /** Parks the note, replacing an earlier entry of it. Binds bytes: call it on a bound repository. */
  async upsert(row: PendingKeyRow): Promise<void> {
    await this.db.execute(UPSERT, [row.note_id, row.project_id, row.epoch, row.entry, row.created_at]);
  }

  async delete(noteId: string): Promise<void> {
    await this.db.execute("DELETE FROM pending_key WHERE note_id = ?", [noteId]);
  }

  async deleteMany(noteIds: readonly string[]): Promise<void> {
    for (const chunk of chunkArray(noteIds, 500)) {
      await this.db.execute(`DELETE FROM pending_key WHERE note_id IN (${groups("?", chunk.length)})`, chunk);
    }
  }

  /** Personal notes (no project) are never matched. */
  async deleteByProject(projectId: string): Promise<void> {
    await this.db.execute("DELETE FROM pending_key WHERE project_id = ?", [projectId]);
  }

  async deleteAll(): Promise<void> {
    await this.db.execute("DELETE FROM pending_key");
  }

  listAll(): Promise<PendingKeyRow[]> {
    return this.db.select<PendingKeyRow>(
      "SELECT note_id, project_id, epoch, entry, created_at FROM pending_key",
    );
  }
}
