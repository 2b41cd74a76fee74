// The queue rows of the chunks that share one transaction, deleted in one statement: each chunk
// hands its ids in as its own writes start, and the chunks written beside it (their writes are
// started together) add theirs before the statement goes. A transaction of ten chunks then sends
// one statement instead of ten.
import type { DbAdapter, ReconcileRepository } from "../../db";

interface Batch {
  ids: string[];
  sent: Promise<void>;
}

export class QueueRowDeletes {
  private readonly open = new WeakMap<DbAdapter, Batch>();

  constructor(private readonly repo: ReconcileRepository) {}

  /**
   * Deletes the note items of `ids` in `tx`, with those handed in beside them; resolves once the
   * statement is sent (one that fails fails the transaction).
   */
  delete(tx: DbAdapter, ids: readonly string[]): Promise<void> {
    let batch = this.open.get(tx);
    if (!batch) {
      const ids: string[] = [];
      // Sent once the writes started beside this one have handed in their ids too.
      const sent = Promise.resolve().then(() => {
        this.open.delete(tx);
        this.repo
          .withTx(tx)
          .deleteItems("note", ids)
          .catch(() => undefined);
      });
      batch = { ids, sent };
      this.open.set(tx, batch);
    }
    batch.ids.push(...ids);
    return batch.sent;
  }
}
