import type { DbAdapter } from "./types";

/** The draft target of the note composer; a note being edited uses its note id. */
export const composeDraftTarget = "compose";

/**
 * Unsent composer text and unsaved edits, one encoded document state per target. Drafts never
 * leave the device.
 */
export class DraftsRepository {
  constructor(readonly db: DbAdapter) {}

  withTx(tx: DbAdapter): DraftsRepository {
    return tx === this.db ? this : new DraftsRepository(tx);
  }

  async get(target: string): Promise<Uint8Array | null> {
    const rows = await this.db.select<{ payload: Uint8Array }>(
      "SELECT payload FROM drafts WHERE target = ?",
      [target],
    );
    return rows[0]?.payload ?? null;
  }

  /** Inserts or replaces the target's draft. Runs in a transaction: only there can bytes be bound. */
  async set(target: string, payload: Uint8Array): Promise<void> {
    await this.db.transaction(async (tx) => {
      await tx.execute(
        "INSERT INTO drafts (target, payload) VALUES (?, ?) ON CONFLICT(target) DO UPDATE SET payload = excluded.payload",
        [target, payload],
      );
    });
  }

  async clear(target: string): Promise<void> {
    await this.db.execute("DELETE FROM drafts WHERE target = ?", [target]);
  }
}
