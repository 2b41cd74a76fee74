import { useCallback, useMemo, useRef, useSyncExternalStore } from "react";
import { type Db, type Query, queryKey } from "../tarnlet";
import { useDb } from "./db-context";

interface Snapshot {
  db: Db<any>;
  key: string;
  result: unknown;
}

/** The same object, or lists of equal length holding the identical rows in order. */
function sameRows(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (!Array.isArray(a) || !Array.isArray(b) || a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (!Object.is(a[i], b[i])) return false;
  return true;
}

/**
 * The query's current result, kept up to date. The component re-renders only when the rows it
 * shows change by identity, and gets the identical list back while they do not.
 */
export function useQuery<T>(query: Query<T>): T {
  const db = useDb();
  // Throws "tarnlet: expected a query." for anything that is no query handle.
  const key = queryKey(query);
  // Handles built inline on every render describe the same query while their key stays the
  // same: the first one of a key is kept, so the subscription stays put.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const stableQuery = useMemo(() => query, [db, key]);
  const remembered = useRef<Snapshot | null>(null);

  const subscribe = useCallback(
    (onChange: () => void) => db.subscribe(stableQuery, () => onChange()),
    [db, stableQuery],
  );
  const getSnapshot = useCallback((): T => {
    const result = db.read(stableQuery);
    const last = remembered.current;
    if (last !== null && last.db === db && last.key === key && sameRows(last.result, result)) {
      return last.result as T;
    }
    remembered.current = { db, key, result };
    return result;
  }, [db, key, stableQuery]);

  return useSyncExternalStore(subscribe, getSnapshot, getSnapshot);
}
