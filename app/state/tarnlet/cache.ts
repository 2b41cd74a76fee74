import type { QueryDef } from "./query";

export interface Listener {
  readonly callback: (result: unknown) => void;
  last: unknown;
  active: boolean;
}

/** A remembered query result, alive while it has a listener or an effect scope holds it. */
export interface CacheEntry {
  readonly query: QueryDef;
  result: unknown;
  dirty: boolean;
  readonly listeners: Set<Listener>;
  scopeRefs: number;
}

/** The same object, or lists of equal length holding the identical rows in the same order. */
export function shallowEqual(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (!Array.isArray(a) || !Array.isArray(b) || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}
