import { AbortError, isAbortError } from "./abort";
import type { ExecutionState, ExecutionStatus, OperationHandle, StateListener } from "./types";

export interface StatePatch<R> {
  status?: ExecutionStatus;
  error?: unknown;
  data?: R;
  resolvedFromStore?: boolean;
  retryCount?: number;
}

const initialState: ExecutionState<never> = Object.freeze({
  status: "loading",
  error: undefined,
  data: undefined,
  resolvedFromStore: false,
  isLoading: true,
  isSuccess: false,
  isError: false,
  isCancelled: false,
  retryCount: 0,
});

/** The state of one call and the listeners of its handle. */
export class Execution<R> {
  private state: ExecutionState<R> = initialState;
  private readonly listeners = new Set<StateListener<R>>();

  get(): ExecutionState<R> {
    return this.state;
  }

  subscribe(listener: StateListener<R>): () => void {
    // A wrapper per subscription, so the same function subscribed twice is called twice.
    const entry: StateListener<R> = (s) => listener(s);
    this.listeners.add(entry);
    return () => {
      this.listeners.delete(entry);
    };
  }

  /** Every transition notifies, even one that changes nothing. */
  transition(patch: StatePatch<R>): void {
    const cur = this.state;
    const status = patch.status ?? cur.status;
    const data = status === "success" ? ("data" in patch ? patch.data : cur.data) : undefined;
    const next: ExecutionState<R> = Object.freeze({
      status,
      error: "error" in patch ? patch.error : cur.error,
      data,
      resolvedFromStore: patch.resolvedFromStore ?? cur.resolvedFromStore,
      retryCount: patch.retryCount ?? cur.retryCount,
      isLoading: status === "loading",
      isSuccess: status === "success",
      isError: status === "error",
      isCancelled: status === "cancelled",
    });
    this.state = next;
    for (const l of [...this.listeners]) l(next);
  }
}

export function makeHandle<R>(
  promise: Promise<R>,
  controller: AbortController,
  exec: Execution<R>,
): OperationHandle<R> {
  return {
    promise,
    controller,
    cancel: () => controller.abort(new AbortError()),
    getState: () => exec.get(),
    subscribe: (listener) => exec.subscribe(listener),
    then: (onOk, onFail) => promise.then(onOk, onFail),
  };
}

/** A handle that watches another call's promise; cancelling it changes only its own state. */
export function follow<R>(promise: Promise<R>): OperationHandle<R> {
  const exec = new Execution<R>();
  const controller = new AbortController();
  controller.signal.addEventListener("abort", () => exec.transition({ status: "cancelled" }), { once: true });
  promise.then(
    (data) => {
      if (!controller.signal.aborted) exec.transition({ status: "success", data });
    },
    (error: unknown) => {
      if (controller.signal.aborted) return;
      exec.transition(isAbortError(error) ? { status: "cancelled" } : { status: "error", error });
    },
  );
  return makeHandle(promise, controller, exec);
}

export interface Deferred<R> {
  readonly promise: Promise<R>;
  settleWith(work: Promise<R>): void;
}

/**
 * A promise that exists before the work that settles it has started, so that a lane entry can
 * hold it while that work is still running its synchronous first part.
 */
export function deferred<R>(): Deferred<R> {
  let resolve!: (v: R) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<R>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, settleWith: (work) => void work.then(resolve, reject) };
}

/** Resolves when the promise has settled, whichever way. */
export function settled(promise: Promise<unknown>): Promise<void> {
  return promise.then(
    () => undefined,
    () => undefined,
  );
}
