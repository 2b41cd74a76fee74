/** A value bound to a "?" placeholder. Byte arrays only inside a transaction. */
export type SqlParam = null | number | string | Uint8Array;

/** A column value of a row as the adapter hands it out. */
export type SqlValue = null | number | string | Uint8Array;

/** One result row: column name to value, in the statement's column order. */
export type SqlRow = Record<string, SqlValue>;

export interface ExecuteResult {
  rowsAffected: number;
}

/**
 * The handle of the local database. The outer adapter returned by
 * `openDatabase` and the handle given to a transaction's function offer the
 * same operations; repositories tell them apart by identity only.
 */
export interface DbAdapter {
  execute(sql: string, params?: readonly SqlParam[]): Promise<ExecuteResult>;
  select<T extends object = SqlRow>(sql: string, params?: readonly SqlParam[]): Promise<T[]>;
  transaction<T>(fn: (tx: DbAdapter) => Promise<T> | T): Promise<T>;
  onCommit(callback: () => void): void;
  /**
   * Inside a transaction: every statement of it has been sent, so its commit follows them at once
   * when its function returns, without waiting for their replies (one that fails still fails the
   * transaction, with its error). Nothing may be sent after it. Outside one it does nothing.
   */
  allSent(): void;
}
