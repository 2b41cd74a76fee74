import { compareValues } from "./compare";
import type { RangeBounds } from "./keys";
import type { TableDef } from "./table-def";

export type { RangeBounds };

/** The private record behind a query handle. */
export interface QueryDef {
  readonly table: TableDef;
  readonly index: string;
  readonly cols: readonly string[];
  readonly prefix: readonly unknown[];
  readonly range: RangeBounds | undefined;
  readonly single: boolean;
  readonly key: string;
}

declare const resultBrand: unique symbol;

/** A query handle; `T` is what reading it gives. */
export interface Query<T> {
  readonly kind: "query";
  readonly [resultBrand]?: T;
}

export type ResultOf<Q> = Q extends Query<infer T> ? T : never;

/** Whether a stored row belongs to the query's result. */
export function rowMatches(q: QueryDef, row: Readonly<Record<string, unknown>>): boolean {
  const p = q.prefix.length;
  for (let i = 0; i < p; i++) {
    if (compareValues(q.prefix[i], row[q.cols[i]!]) !== 0) return false;
  }
  return !q.range || inRange(row[q.cols[p]!], q.range);
}

/** Whether `v` lies before the range's lower bound (never, when it has none). */
export function belowRange(v: unknown, r: RangeBounds): boolean {
  if (!r.hasLo) return false;
  const c = compareValues(v, r.lo);
  return c < 0 || (c === 0 && !r.loInc);
}

function aboveRange(v: unknown, r: RangeBounds): boolean {
  if (!r.hasHi) return false;
  const c = compareValues(v, r.hi);
  return c > 0 || (c === 0 && !r.hiInc);
}

export function inRange(v: unknown, r: RangeBounds): boolean {
  return !belowRange(v, r) && !aboveRange(v, r);
}
