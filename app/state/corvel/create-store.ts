import { AbortError, abortErrorOf, isAbortError } from "./abort";
import { mergeRetry, runAttempts } from "./attempts";
import { deepCopy } from "./copy";
import { deferred, Execution, follow, makeHandle, settled } from "./execution";
import { type LaneEntry, type Lanes, waitForLanes } from "./lanes";
import {
  type AsyncOperationDefinition,
  concurrencyModes,
  type OperationDefinition,
  type OperationHandle,
  type OperationsOf,
  type Store,
  type StoreContext,
  type StoreOptions,
} from "./types";

type AnyHandle = OperationHandle<unknown>;
type AsyncDef = AsyncOperationDefinition<unknown, unknown>;

interface Waiter {
  params: unknown;
  readonly promise: Promise<unknown>;
}

interface RunOptions {
  /** The run puts its own entry under the lane key. */
  takesLane: boolean;
  /** A queued call's entry: the run stands for it when it waits for other lanes. */
  queuedEntry?: LaneEntry;
  /** Sees every state change of the run, from the first. */
  mirror?: (exec: Execution<unknown>) => void;
}

function describe(name: string): string {
  return `corvel: the asynchronous operation "${name}"`;
}

function checkDefinition(name: string, def: OperationDefinition): void {
  if (typeof def !== "object" || def === null || typeof def.execute !== "function") {
    throw new TypeError(`corvel: the operation "${name}" needs an execute function.`);
  }
  if (def.type === "sync") return;
  const mode = (def as AsyncDef).concurrency;
  // Without a mode a call on a busy lane would start nothing and return no handle; awaiting
  // it would quietly give nothing, so such a definition is refused up front.
  if (mode === undefined) {
    throw new TypeError(
      `${describe(name)} needs a concurrency mode: "enqueue", "cancelPrevious", "deduplicate" or "switchLatest".`,
    );
  }
  if (!concurrencyModes.includes(mode)) {
    throw new TypeError(
      `${describe(name)} has an unknown concurrency mode "${String(mode)}": use "enqueue", "cancelPrevious", "deduplicate" or "switchLatest".`,
    );
  }
}

/** Builds an operation store: a few named state slots and the operations defined on them. */
export function createStore<S extends object, D extends Record<string, OperationDefinition>>(
  initialState: S,
  definitions: (context: StoreContext<S>) => D,
  options: StoreOptions = {},
): Store<S, OperationsOf<D>> {
  const slots = new Map<PropertyKey, unknown>();
  for (const k of Object.keys(initialState))
    slots.set(k, deepCopy((initialState as Record<string, unknown>)[k]));
  let stateListeners = new Map<PropertyKey, Set<(change: { data: unknown }) => void>>();
  let executionListeners = new Map<string, Set<(handle: AnyHandle, params: unknown) => void>>();
  const lanes: Lanes = new Map();
  const waiters = new Map<string, Waiter>();
  const tracked = new Set<AbortController>();
  // The work of every run and queued call until it has ended, whichever way.
  const inFlight = new Set<Promise<unknown>>();
  const track = (work: Promise<unknown>): void => {
    const done = (): void => void inFlight.delete(work);
    inFlight.add(work);
    work.then(done, done);
  };

  const get = (key: PropertyKey): any => slots.get(key);
  const set = (key: PropertyKey, value: unknown): void => {
    const previous = slots.get(key);
    slots.set(key, value);
    if (Object.is(previous, value)) return;
    const listeners = stateListeners.get(key);
    if (listeners === undefined) return;
    for (const l of [...listeners]) l({ data: value });
  };
  const update = (key: PropertyKey, fn: (v: any) => unknown): void => set(key, fn(slots.get(key)));

  const operations: Record<string, unknown> = {};
  const defs = definitions({ operations, get, set, update } as StoreContext<S>);

  /** A fresh run: wait, resolve from state, or execute with retries. */
  function startRun(
    name: string,
    def: AsyncDef,
    params: unknown,
    laneKey: string,
    run: RunOptions,
  ): AnyHandle {
    const exec = new Execution<unknown>();
    run.mirror?.(exec);
    const controller = new AbortController();
    const { signal } = controller;
    tracked.add(controller);
    const result = deferred<unknown>();
    // Nobody has to wait for a run: its failure is there for those who do.
    result.promise.catch(() => undefined);
    const entry: LaneEntry = { controller, promise: result.promise, waitingOn: undefined };
    let putEntry = false;
    const takeLane = (): void => {
      if (run.takesLane && !putEntry) {
        putEntry = true;
        lanes.set(laneKey, entry);
      }
    };
    const cancelled = (): unknown => {
      exec.transition({ status: "cancelled" });
      return abortErrorOf(signal);
    };
    /** Calls a success or error handler; its error, when it throws, becomes the run's failure. */
    const callHandler = (fn: (() => void) | undefined): { error: unknown } | undefined => {
      try {
        fn?.();
        return undefined;
      } catch (error) {
        return { error };
      }
    };
    const fail = (error: unknown): never => {
      const thrown = callHandler(def.onError && (() => def.onError!(error, params)));
      exec.transition({ status: "error", error });
      throw thrown ? thrown.error : error;
    };
    const succeed = (value: unknown, fromStore: boolean): unknown => {
      const thrown = callHandler(def.onSuccess && (() => def.onSuccess!(value, params)));
      exec.transition(
        fromStore
          ? { status: "success", data: value, resolvedFromStore: true }
          : { status: "success", data: value },
      );
      if (thrown) throw thrown.error;
      return value;
    };

    async function body(): Promise<unknown> {
      let waitList: readonly string[] | undefined;
      let resolved: unknown;
      try {
        waitList = def.waitFor?.(params);
      } catch (error) {
        return fail(error);
      }
      if (waitList !== undefined && waitList.length > 0) {
        takeLane();
        // A queued call's run stands in for the queued entry, which is what holds its lane.
        const own = run.takesLane
          ? { key: laneKey, entry }
          : run.queuedEntry && { key: laneKey, entry: run.queuedEntry };
        try {
          await waitForLanes(lanes, waitList, signal, own);
        } catch (error) {
          if (isAbortError(error) || signal.aborted) throw cancelled();
          return fail(error);
        }
      }
      try {
        resolved = def.resolve?.(params);
      } catch (error) {
        return fail(error);
      }
      if (resolved !== undefined) {
        await undefined;
        if (signal.aborted) throw cancelled();
        return succeed(resolved, true);
      }
      takeLane();
      let value: unknown;
      try {
        value = await runAttempts(
          (s) => def.execute(params, s),
          mergeRetry(options.retry, def.retry),
          signal,
          exec,
        );
      } catch (error) {
        // Once the call was cancelled, whatever `execute` failed with is the cancellation's echo.
        if (isAbortError(error) || signal.aborted) throw cancelled();
        return fail(error);
      }
      if (signal.aborted) throw cancelled();
      return succeed(value, false);
    }

    const work = body().finally(() => {
      if (putEntry && lanes.get(laneKey) === entry) lanes.delete(laneKey);
      tracked.delete(controller);
    });
    track(work);
    result.settleWith(work);
    return makeHandle(result.promise, controller, exec);
  }

  /** An "enqueue" call on a busy lane: it takes the lane at once and runs when its predecessor ends. */
  function queueCall(
    name: string,
    def: AsyncDef,
    params: unknown,
    laneKey: string,
    previous: LaneEntry,
  ): AnyHandle {
    const exec = new Execution<unknown>();
    const controller = new AbortController();
    const { signal } = controller;
    tracked.add(controller);
    const chain = deferred<unknown>();
    const entry: LaneEntry = { controller, promise: chain.promise, waitingOn: undefined };
    lanes.set(laneKey, entry);

    async function body(): Promise<unknown> {
      await settled(previous.promise);
      if (signal.aborted) {
        exec.transition({ status: "cancelled" });
        throw abortErrorOf(signal);
      }
      const inner = startRun(name, def, params, laneKey, {
        takesLane: false,
        queuedEntry: entry,
        mirror: (innerExec) =>
          innerExec.subscribe((s) =>
            exec.transition({
              status: s.status,
              error: s.error,
              data: s.data,
              resolvedFromStore: s.resolvedFromStore,
              retryCount: s.retryCount,
            }),
          ),
      });
      const onAbort = (): void => inner.controller.abort(signal.reason);
      signal.addEventListener("abort", onAbort, { once: true });
      try {
        return await inner.promise;
      } finally {
        signal.removeEventListener("abort", onAbort);
      }
    }

    const work = body().finally(() => {
      tracked.delete(controller);
      if (lanes.get(laneKey) === entry) lanes.delete(laneKey);
    });
    track(work.catch(() => undefined));
    // The chain is left unhandled on purpose: a failing queued call that nobody waits for shows
    // up as an unhandled failure instead of vanishing.
    chain.settleWith(work);
    return makeHandle(chain.promise, controller, exec);
  }

  /** "switchLatest": every call made while a run is active joins one follow-up run with the latest params. */
  function switchLatest(name: string, def: AsyncDef, params: unknown, laneKey: string): AnyHandle {
    const waiting = waiters.get(laneKey);
    if (waiting !== undefined) {
      waiting.params = params;
      return follow(waiting.promise);
    }
    const current = lanes.get(laneKey);
    if (current === undefined) return startRun(name, def, params, laneKey, { takesLane: true });
    const controller = new AbortController();
    tracked.add(controller);
    const result = deferred<unknown>();
    const waiter: Waiter = { params, promise: result.promise };
    waiters.set(laneKey, waiter);
    async function body(): Promise<unknown> {
      await settled(current!.promise);
      if (waiters.get(laneKey) === waiter) waiters.delete(laneKey);
      if (controller.signal.aborted) throw abortErrorOf(controller.signal);
      return startRun(name, def, waiter.params, laneKey, { takesLane: true }).promise;
    }
    const work = body().finally(() => tracked.delete(controller));
    track(work);
    result.settleWith(work);
    return follow(result.promise);
  }

  for (const [name, def] of Object.entries(defs)) {
    checkDefinition(name, def);
    if (def.type === "sync") {
      operations[name] = (params: unknown) => ({ result: def.execute(params) });
      continue;
    }
    const adef = def as AsyncDef;
    const laneKeyOf = (params: unknown): string => (adef.key ? adef.key(params) : name);
    const call = (params: unknown): AnyHandle => {
      const laneKey = laneKeyOf(params);
      let handle: AnyHandle;
      const current = lanes.get(laneKey);
      if (adef.concurrency === "switchLatest") handle = switchLatest(name, adef, params, laneKey);
      else if (current === undefined) handle = startRun(name, adef, params, laneKey, { takesLane: true });
      else if (adef.concurrency === "deduplicate") handle = follow(current.promise);
      else if (adef.concurrency === "cancelPrevious") {
        current.controller.abort(new AbortError());
        handle = startRun(name, adef, params, laneKey, { takesLane: true });
      } else handle = queueCall(name, adef, params, laneKey, current);
      const listeners = executionListeners.get(name);
      if (listeners !== undefined) for (const l of [...listeners]) l(handle, params);
      return handle;
    };
    operations[name] = Object.assign(call, { getLaneKey: laneKeyOf });
  }
  Object.freeze(operations);

  const addListener = <K, L>(map: Map<K, Set<L>>, key: K, listener: L): (() => void) => {
    let listeners = map.get(key);
    if (listeners === undefined) map.set(key, (listeners = new Set()));
    const own = listeners;
    // A wrapper per subscription, so the same function subscribed twice is called twice and
    // each unsubscribe removes only its own.
    const entry = ((...args: unknown[]) => (listener as (...a: unknown[]) => void)(...args)) as L;
    own.add(entry);
    return () => {
      own.delete(entry);
    };
  };

  return {
    operations: operations as OperationsOf<D>,
    get,
    subscribe: (key, listener) =>
      addListener(stateListeners, key, listener as (c: { data: unknown }) => void),
    onExecution: (name, listener) =>
      addListener(executionListeners, name, listener as (h: AnyHandle, p: unknown) => void),
    destroy: () => {
      for (const c of [...tracked]) c.abort(new AbortError());
      tracked.clear();
      lanes.clear();
      waiters.clear();
      stateListeners = new Map();
      executionListeners = new Map();
    },
    settled: async () => {
      while (inFlight.size > 0) await Promise.allSettled([...inFlight]);
    },
  };
}
