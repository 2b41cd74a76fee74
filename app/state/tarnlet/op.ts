import { makeHandle } from "./handles";
import type { Query } from "./query";
import type { ListQuery, RowQuery } from "./table";

declare const opBrand: unique symbol;

/** An op handle: a synchronous function that changes tables inside a transaction. */
export interface Op<A = unknown, R = unknown> {
  readonly kind: "op";
  readonly [opBrand]?: (arg: A) => R;
}

/** Any table handle, seen by the row type it stores. */
export interface TableLike<R> {
  readonly kind: "table";
  all(): ListQuery<R>;
  get(key: unknown): RowQuery<R>;
}

export type Patch<R> = Partial<R> | null | undefined;

/** Arguments of an op call: optional when the op accepts undefined. */
export type OpArgs<A> = undefined extends A ? [arg?: A] : [arg: A];

export interface Transaction {
  /** Adds a new row and returns its key. */
  insert<R>(table: TableLike<R>, row: Partial<R>): unknown;
  /** Merges a patch (or what the function returns for the current row) into an existing row. */
  update<R>(table: TableLike<R>, key: unknown, patch: Patch<R> | ((row: R) => Patch<R>)): void;
  /** Stores the row whole, replacing any row with its key; returns the key. */
  upsert<R>(table: TableLike<R>, row: Partial<R>): unknown;
  delete<R>(table: TableLike<R>, key: unknown): void;
  /** The query's result as this transaction sees it. */
  read<T>(query: Query<T>): T;
  /** Runs another registered op inside this transaction. */
  run<A, R>(op: Op<A, R>, ...args: OpArgs<A>): R;
}

export interface OpDef {
  readonly fn: (tx: Transaction, arg: unknown) => unknown;
}

export function op<A = undefined, R = void>(fn: (tx: Transaction, arg: A) => R): Op<A, R> {
  if (typeof fn !== "function") throw new TypeError("tarnlet: op() expects a function.");
  const def: OpDef = { fn: fn as OpDef["fn"] };
  return makeHandle(Object.freeze({ kind: "op" as const }), "op", def) as Op<A, R>;
}
