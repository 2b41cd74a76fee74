import { useCallback, useSyncExternalStore } from "react";
import type { Store } from "../corvel";

/**
 * One state slot of a store, optionally passed through a selector; the component re-renders
 * when the slot (or the selected value) changes by identity.
 */
export function useStoreValue<S, K extends keyof S>(store: Store<S, unknown>, key: K): S[K];
export function useStoreValue<S, K extends keyof S, T>(
  store: Store<S, unknown>,
  key: K,
  selector: (value: S[K]) => T,
): T;
export function useStoreValue(
  store: Store<any, unknown>,
  key: PropertyKey,
  selector?: (value: unknown) => unknown,
): unknown {
  const subscribe = useCallback(
    (onChange: () => void) => store.subscribe(key, () => onChange()),
    [store, key],
  );
  // The render in which a selector arrives already uses it: an inline selector that depends on
  // the component's props must not show the previous props' value.
  const getSnapshot = useCallback(() => {
    const value = store.get(key);
    return selector ? selector(value) : value;
  }, [store, key, selector]);
  return useSyncExternalStore(subscribe, getSnapshot, getSnapshot);
}
