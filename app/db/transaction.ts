import { txBegin, txCommit, txExecute, txRollback, txSelect } from "./commands";
import { logger } from "../host/logger";
import { nextTxId } from "./txCounter";
import type { DbAdapter, ExecuteResult, SqlParam, SqlRow } from "./types";

/**
 * The handle a transaction's function works with. Its statements are not
 * queued: they go straight to the host's transaction commands under this id,
 * each with its place in the transaction, so the host runs them in the order
 * they were sent even when the function sends several without awaiting one.
 * Statements the function sends without awaiting are tracked, so that the
 * transaction never commits or rolls back while one is still in flight.
 */
export class TransactionHandle implements DbAdapter {
  private readonly callbacks: Array<() => void> = [];
  private readonly inFlight = new Set<Promise<unknown>>();
  /** The place of the last command sent (the begin's is 0). */
  private seq = 0;
  /** The function has sent every statement: the commit need not wait for their replies. */
  private sentAll = false;
  /** The commit or rollback has been sent: nothing may follow it. */
  private ended = false;
  /** The first statement that failed, by its error. */
  failure: { err: unknown } | undefined;

  constructor(readonly txId: number) {}

  execute(sql: string, params?: readonly SqlParam[]): Promise<ExecuteResult> {
    return this.track(
      this.send((seq) => txExecute(this.txId, sql, params ?? [], seq)).then((n) => ({ rowsAffected: n })),
    );
  }

  select<T extends object = SqlRow>(sql: string, params?: readonly SqlParam[]): Promise<T[]> {
    return this.track(this.send((seq) => txSelect<T>(this.txId, sql, params ?? [], seq)));
  }

  /** A nested transaction runs inside this one: same handle, no BEGIN, no savepoint. */
  async transaction<T>(fn: (tx: DbAdapter) => Promise<T> | T): Promise<T> {
    return fn(this);
  }

  onCommit(callback: () => void): void {
    this.callbacks.push(callback);
  }

  allSent(): void {
    this.sentAll = true;
  }

  /** Whether the function said it has sent every statement (`allSent`). */
  get everythingSent(): boolean {
    return this.sentAll;
  }

  /** Sends the commit behind every statement sent; the host commits only when none failed. */
  commit(): Promise<void> {
    const committed = this.send((seq) => txCommit(this.txId, seq));
    this.ended = true;
    return committed;
  }

  /** Sends the rollback behind every statement sent. Never fails. */
  rollback(): Promise<void> {
    const rolledBack = this.send((seq) => txRollback(this.txId, seq));
    this.ended = true;
    return rolledBack.catch(() => undefined);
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

  /**
   * Sends the next command in its place. The place is taken only once the command is on its way
   * (its arguments are built synchronously, so one that cannot be sent throws before): a place
   * left empty would keep every command after it waiting in the host.
   */
  private send<T>(command: (seq: number) => Promise<T>): Promise<T> {
    if (this.ended) throw new Error(`transaction ${this.txId} has ended: nothing can be sent in it`);
    const sent = command(this.seq + 1);
    this.seq += 1;
    return sent;
  }

  private track<T>(statement: Promise<T>): Promise<T> {
    this.inFlight.add(statement);
    const forget = () => {
      this.inFlight.delete(statement);
    };
    statement.then(forget, (err: unknown) => {
      this.failure ??= { err };
      forget();
    });
    return statement;
  }
}

/**
 * Runs `fn` as one host transaction on database `db` ("sqlite:" + file name):
 * BEGIN, the function, COMMIT, then the commit callbacks. The statements follow
 * the begin without waiting for its reply, and the host runs them in their
 * order. The commit goes once the function has returned and none of its
 * statements is in flight, or at once when the function said it has sent them
 * all (`allSent`). When a statement fails, the host rolls the
 * transaction back at its commit (even when the function went on), and the
 * statement's error is rethrown; when the function fails, the transaction is
 * rolled back and its error rethrown. When the begin failed, its error is the
 * one rethrown. The callbacks run only after a commit.
 */
export async function runTransaction<T>(db: string, fn: (tx: DbAdapter) => Promise<T> | T): Promise<T> {
  const txId = nextTxId();
  const handle = new TransactionHandle(txId);
  const begun = txBegin(db, txId);
  // Seen below; the statements behind it fail with it meanwhile.
  begun.catch(() => undefined);
  let value: T;
  try {
    value = await fn(handle);
    if (!handle.everythingSent) await handle.settle();
  } catch (err) {
    await handle.settle();
    await handle.rollback();
    throw await failureOf(begun, err);
  }
  try {
    await handle.commit();
  } catch (err) {
    await handle.settle();
    throw await failureOf(begun, handle.failure ? handle.failure.err : err);
  }
  // The replies of statements sent with the commit: the host answered them before it.
  await handle.settle();
  handle.runCommitCallbacks();
  return value;
}

/** The begin's error when it failed (every later command failed with it), else `err`. */
async function failureOf(begun: Promise<void>, err: unknown): Promise<unknown> {
  try {
    await begun;
    return err;
  } catch (beginErr) {
    return beginErr;
  }
}

export function describeError(err: unknown): string {
  if (err instanceof Error) return err.message;
  return String(err);
}
