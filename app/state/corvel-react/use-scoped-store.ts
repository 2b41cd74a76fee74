import { useEffect, useLayoutEffect, useRef, useState } from "react";

export interface Destroyable {
  destroy(): void;
}

type Init<S> = (store: S) => unknown;

function sameDeps(a: readonly unknown[], b: readonly unknown[]): boolean {
  return a.length === b.length && a.every((v, i) => Object.is(v, b[i]));
}

/** Calls init; its failure, thrown or pending, only tells that it has settled. */
function prepare<S>(init: Init<S> | undefined, store: S): Promise<void> {
  let pending: unknown;
  try {
    pending = init?.(store);
  } catch {
    return Promise.resolve();
  }
  return Promise.resolve(pending).then(
    () => undefined,
    () => undefined,
  );
}

// A destroy waits for one microtask and is called off when the same store is mounted again
// meanwhile: the development double mount unmounts and remounts at once, and must not destroy
// a store that stays in use.
const releases = new WeakMap<Destroyable, object>();

function release(store: Destroyable): void {
  const token = {};
  releases.set(store, token);
  queueMicrotask(() => {
    if (releases.get(store) !== token) return;
    releases.delete(store);
    store.destroy();
  });
}

function retain(store: Destroyable): void {
  releases.delete(store);
}

/**
 * A store of the component's own: made on the first render, replaced by a new one when the
 * dependency list changes (once the new one's init has settled, well or not), and destroyed when
 * it is no longer current or the component unmounts. The component uses a store before its
 * init has finished.
 */
export function useScopedStore<S extends Destroyable>(factory: () => S, deps: readonly unknown[]): S;
export function useScopedStore<S extends Destroyable>(
  factory: () => S,
  init: (store: S) => unknown,
  deps: readonly unknown[],
): S;
export function useScopedStore<S extends Destroyable>(
  factory: () => S,
  initOrDeps: ((store: S) => unknown) | readonly unknown[],
  maybeDeps?: readonly unknown[],
): S {
  const init = typeof initOrDeps === "function" ? initOrDeps : undefined;
  const deps = typeof initOrDeps === "function" ? (maybeDeps ?? []) : initOrDeps;

  const latest = useRef({ factory, init });
  useLayoutEffect(() => {
    latest.current = { factory, init };
  });

  // Made through a ref rather than a state initialiser: the development double render calls
  // initialisers twice and would make a second store that nobody destroys.
  const firstRef = useRef<S | null>(null);
  if (firstRef.current === null) firstRef.current = factory();
  // eslint-disable-next-line react-hooks/refs
  const [first] = useState(firstRef.current);
  const [current, setCurrent] = useState(first);

  const [rememberedDeps, setRememberedDeps] = useState(deps);
  const [generation, setGeneration] = useState(0);
  if (!sameDeps(rememberedDeps, deps)) {
    setRememberedDeps(deps);
    setGeneration(generation + 1);
  }

  const firstInitCalled = useRef(false);
  useEffect(() => {
    if (firstInitCalled.current) return;
    firstInitCalled.current = true;
    void prepare(latest.current.init, first);
  }, [first]);

  useEffect(() => {
    if (generation === 0) return;
    const { factory: make, init: prepareNew } = latest.current;
    const next = make();
    let cleanedUp = false;
    let adopted = false;
    void prepare(prepareNew, next).then(() => {
      if (cleanedUp) return;
      adopted = true;
      setCurrent(next);
    });
    return () => {
      cleanedUp = true;
      if (!adopted) next.destroy();
    };
  }, [generation]);

  useEffect(() => {
    retain(current);
    return () => release(current);
  }, [current]);

  return current;
}
