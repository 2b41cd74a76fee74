import { assertNoBlobParams } from "./blobColumns";
import { sqlExecute, sqlSelect } from "./commands";
import { SerialQueue } from "./queue";
import { runTransaction } from "./transaction";
import type { DbAdapter, ExecuteResult, SqlParam, SqlRow } from "./types";

/**
 * The adapter handed out for one opened database. Every statement and every
 * transaction is one item of its queue, so statements outside a transaction
 * never overlap and a transaction has the database to itself while it runs.
 */
export class OuterAdapter implements DbAdapter {
  private readonly queue = new SerialQueue();

  /**
   * @param handle the name under which the SQL plugin holds the database
   * @param fileName the file name the database was opened with
   */
  constructor(
    private readonly handle: string,
    private readonly fileName: string,
  ) {}

  execute(sql: string, params?: readonly SqlParam[]): Promise<ExecuteResult> {
    return this.queue.run(async () => {
      assertNoBlobParams(params);
      const [rowsAffected] = await sqlExecute(this.handle, sql, params ?? []);
      return { rowsAffected };
    });
  }

  select<T extends object = SqlRow>(sql: string, params?: readonly SqlParam[]): Promise<T[]> {
    return this.queue.run(() => sqlSelect<T>(this.handle, sql, params ?? []));
  }

  transaction<T>(fn: (tx: DbAdapter) => Promise<T> | T): Promise<T> {
    return this.queue.run(() => runTransaction(`sqlite:${this.fileName}`, fn));
  }

  /** Outside a transaction every statement is committed when it completes. */
  onCommit(callback: () => void): void {
    return callback();
  }

  /** Outside a transaction each statement is on its own. */
  allSent(): void {}

  /** Resolves when every item queued so far (and meanwhile) has finished. */
  drain(): Promise<void> {
    return this.queue.drain();
  }
}
