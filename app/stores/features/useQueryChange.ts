import { useEffect, useRef } from "react";
import type { Query } from "../../state/tarnlet";
import { useQuery } from "../../state/tarnlet-react";

/**
 * Calls `callback` with the query's result each time it differs by identity from the last one
 * seen; never for the first result.
 */
export function useQueryChange<T>(query: Query<T>, callback: (result: T) => void): void {
  const result = useQuery(query);
  const latestCallback = useRef(callback);
  const seen = useRef<{ result: T } | null>(null);
  useEffect(() => {
    latestCallback.current = callback;
  });
  useEffect(() => {
    const last = seen.current;
    seen.current = { result };
    if (last !== null && !Object.is(last.result, result)) latestCallback.current(result);
  }, [result]);
}
