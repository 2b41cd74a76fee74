import type { DbAdapter, ExecuteResult, SqlParam, SqlRow } from "./types";

export interface QueryTiming {
  sql: string;
  kind: "execute" | "select";
  durationMs: number;
}

/** Where timings go: the developer tools install one while they are switched on. */
export interface QueryTimingSink {
  isEnabled(): boolean;
  record(timing: QueryTiming): void;
}

const off: QueryTimingSink = { isEnabled: () => false, record: () => undefined };
let sink: QueryTimingSink = off;

export function setQueryTimingSink(next: QueryTimingSink | undefined): void {
  sink = next ?? off;
}

// One wrapper per inner adapter or transaction handle: a nested transaction
// reuses its handle, and the repositories' per-transaction caches, keyed by
// identity, must see that one handle as one object.
const wrappers = new WeakMap<DbAdapter, DbAdapter>();

/**
 * Wraps an adapter so that its statements are timed while the developer tools
 * are on; the handles its transactions get are wrapped the same way.
 */
export function withQueryTiming(inner: DbAdapter): DbAdapter {
  const known = wrappers.get(inner);
  if (known) return known;
  const wrapped: DbAdapter = {
    execute: (sql: string, params?: readonly SqlParam[]): Promise<ExecuteResult> =>
      timed(sql, "execute", () => inner.execute(sql, params)),
    select: <T extends object = SqlRow>(sql: string, params?: readonly SqlParam[]): Promise<T[]> =>
      timed(sql, "select", () => inner.select<T>(sql, params)),
    transaction: <T>(fn: (tx: DbAdapter) => Promise<T> | T): Promise<T> =>
      inner.transaction((tx) => fn(withQueryTiming(tx))),
    onCommit: (callback: () => void): void => inner.onCommit(callback),
    allSent: (): void => inner.allSent(),
  };
  wrappers.set(inner, wrapped);
  return wrapped;
}

async function timed<T>(sql: string, kind: QueryTiming["kind"], run: () => Promise<T>): Promise<T> {
  if (!sink.isEnabled()) return run();
  const start = performance.now();
  try {
    return await run();
  } finally {
    sink.record({ sql, kind, durationMs: performance.now() - start });
  }
}
