// The queue rows of the chunks that share one transaction, deleted in one statement: each chunk
// hands its ids in as its own writes start, and the chunks written beside it (their writes are
// started together) add theirs before the statement goes. A transaction of ten chunks then waits
// for one reply instead of ten.
import type { DbAdapter, ReconcileRepository } from "../../db";

interface Batch {
  ids: string[];
  deleted: Promise<void>;
}

export class QueueRowDeletes {
  private readonly open = new WeakMap<DbAdapter, Batch>();

  constructor(private readonly repo: ReconcileRepository) {}

  /** Deletes the note items of `ids` in `tx`, with those handed in beside them. */
  delete(tx: DbAdapter, ids: readonly string[]): Promise<void> {
    let batch = this.open.get(tx);
    if (!batch) {
      const ids: string[] = [];
      // Sent once the writes started beside this one have handed in their ids too.
      const deleted = Promise.resolve().then(() => {
        this.open.delete(tx);
        return this.repo.withTx(tx).deleteItems("note", ids);
      });
      batch = { ids, deleted };
      this.open.set(tx, batch);
    }
    batch.ids.push(...ids);
    return batch.deleted;
  }
}
