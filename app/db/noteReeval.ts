import type { NoteReevalRow } from "./tableRows";
import type { DbAdapter } from "./types";

/** Notes that arrived from a newer version, parked with the minimum version their document names. */
export class NoteReevalRepository {
  constructor(readonly db: DbAdapter) {}

  withTx(tx: DbAdapter): NoteReevalRepository {
    return tx === this.db ? this : new NoteReevalRepository(tx);
  }

  /** A note parked again keeps one row, with the newer version. */
  async upsert(noteId: string, minVersion: string): Promise<void> {
    await this.db.execute(
      "INSERT INTO note_reeval (note_id, min_version) VALUES (?, ?) ON CONFLICT(note_id) DO UPDATE SET min_version = excluded.min_version",
      [noteId, minVersion],
    );
  }

  async delete(noteId: string): Promise<void> {
    await this.db.execute("DELETE FROM note_reeval WHERE note_id = ?", [noteId]);
  }

  /** Every parked row, in no defined order. */
  listAll(): Promise<NoteReevalRow[]> {
    return this.db.select<NoteReevalRow>("SELECT note_id, min_version FROM note_reeval");
  }
}
