import { txBegin, txCommit, txExecute, txRollback, txSelect } from "./commands";
import { logger } from "../host/logger";
import { nextTxId } from "./txCounter";
import type { DbAdapter, ExecuteResult, SqlParam, SqlRow } from "./types";

/**
 * The handle a transaction's function works with. Its statements are not
 * queued: they go straight to the host's transaction commands under this id.
 * Statements the function sends without awaiting are tracked, so that the
 * transaction never commits or rolls back while one is still in flight.
 */
export class TransactionHandle implements DbAdapter {
  private readonly callbacks: Array<() => void> = [];
  private readonly inFlight = new Set<Promise<unknown>>();

  constructor(readonly txId: number) {}

  execute(sql: string, params?: readonly SqlParam[]): Promise<ExecuteResult> {
    return this.track(txExecute(this.txId, sql, params ?? []).then((n) => ({ rowsAffected: n })));
  }

  select<T extends object = SqlRow>(sql: string, params?: readonly SqlParam[]): Promise<T[]> {
    return this.track(txSelect<T>(this.txId, sql, params ?? []));
  }

  /** A nested transaction runs inside this one: same handle, no BEGIN, no savepoint. */
  async transaction<T>(fn: (tx: DbAdapter) => Promise<T> | T): Promise<T> {
    return fn(this);
  }

  onCommit(callback: () => void): void {
    this.callbacks.push(callback);
  }

  /** Waits until no statement of this transaction is in flight. Never fails. */
  async settle(): Promise<void> {
    while (this.inFlight.size > 0) {
      await Promise.allSettled([...this.inFlight]);
    }
  }

  /** Calls the commit callbacks in order; one that throws is logged and the rest still run. */
  runCommitCallbacks(): void {
    for (const callback of this.callbacks) {
      try {
        callback();
      } catch (err) {
        logger.error(`onCommit callback failed: ${describeError(err)}`);
      }
    }
  }

  private track<T>(statement: Promise<T>): Promise<T> {
    this.inFlight.add(statement);
    const forget = () => {
      this.inFlight.delete(statement);
    };
    statement.then(forget, forget);
    return statement;
  }
}

/**
 * Runs `fn` as one host transaction on database `db` ("sqlite:" + file name):
 * BEGIN, the function, COMMIT, then the commit callbacks. When the function or
 * the commit fails, the transaction is rolled back (a failing rollback is
 * swallowed) and the error is rethrown; the callbacks are dropped. When BEGIN
 * fails, nothing else is sent.
 */
export async function runTransaction<T>(db: string, fn: (tx: DbAdapter) => Promise<T> | T): Promise<T> {
  const txId = nextTxId();
  await txBegin(db, txId);
  const handle = new TransactionHandle(txId);
  let value: T;
  try {
    value = await fn(handle);
    await handle.settle();
    await txCommit(txId);
  } catch (err) {
    await handle.settle();
    await txRollback(txId).catch(() => undefined);
    throw err;
  }
  handle.runCommitCallbacks();
  return value;
}

export function describeError(err: unknown): string {
  if (err instanceof Error) return err.message;
  return String(err);
}
