export type Concurrency = "enqueue" | "cancelPrevious" | "deduplicate" | "switchLatest";

export const concurrencyModes: readonly Concurrency[] = [
  "enqueue",
  "cancelPrevious",
  "deduplicate",
  "switchLatest",
];

export type ExecutionStatus = "loading" | "success" | "error" | "cancelled";

/** The observable state of one asynchronous call. */
export interface ExecutionState<R = unknown> {
  readonly status: ExecutionStatus;
  readonly error: unknown;
  /** Present only while the status is "success". */
  readonly data: R | undefined;
  readonly resolvedFromStore: boolean;
  readonly isLoading: boolean;
  readonly isSuccess: boolean;
  readonly isError: boolean;
  readonly isCancelled: boolean;
  readonly retryCount: number;
}

export type StateListener<R> = (state: ExecutionState<R>) => void;

/** What an asynchronous call returns; it can be awaited like its promise. */
export interface OperationHandle<R = unknown> extends PromiseLike<R> {
  readonly promise: Promise<R>;
  readonly controller: AbortController;
  cancel(): void;
  getState(): ExecutionState<R>;
  subscribe(listener: StateListener<R>): () => void;
}

export interface RetryOptions {
  maxRetries?: number;
  /** Milliseconds, or a function of the retry index (0 before the first retry). */
  retryDelay?: number | ((index: number) => number);
}

export interface SyncOperationDefinition<P = any, R = any> {
  type: "sync";
  execute: (params: P) => R;
}

export interface AsyncOperationDefinition<P = any, R = any> {
  type: "async";
  execute: (params: P, signal: AbortSignal) => R | PromiseLike<R>;
  concurrency: Concurrency;
  /** The lane key; the operation's name when absent. */
  key?: (params: P) => string;
  retry?: RetryOptions;
  /** Lane keys whose runs must end before this one runs. */
  waitFor?: (params: P) => readonly string[] | undefined;
  /** A value to finish with at once; undefined runs `execute`. */
  resolve?: (params: P) => Awaited<R> | undefined;
  onSuccess?: (result: Awaited<R>, params: P) => void;
  /** Not called for cancellations. */
  onError?: (error: unknown, params: P) => void;
}

export type OperationDefinition = SyncOperationDefinition | AsyncOperationDefinition;

/** Arguments of an operation call: optional when the operation accepts nothing. */
export type ParamsArgs<P> = undefined extends P ? [params?: P] : [params: P];

export type SyncOperation<P, R> = (...args: ParamsArgs<P>) => { result: R };

export type AsyncOperation<P, R> = ((...args: ParamsArgs<P>) => OperationHandle<R>) & {
  getLaneKey(...args: ParamsArgs<P>): string;
};

export type OperationsOf<D> = {
  // Params and result come from `execute` alone: an unannotated handler must not widen them.
  readonly [N in keyof D]: D[N] extends { type: "sync"; execute: (params: infer P) => infer R }
    ? SyncOperation<P, R>
    : D[N] extends { execute: (params: infer P, signal: AbortSignal) => infer R }
      ? AsyncOperation<P, Awaited<R>>
      : never;
};

/** The names of a store's asynchronous operations. */
export type AsyncNames<O> = {
  [N in keyof O]: O[N] extends AsyncOperation<any, any> ? N : never;
}[keyof O] &
  string;

export type ExecutionListener<Op> =
  Op extends AsyncOperation<infer P, infer R> ? (handle: OperationHandle<R>, params: P) => void : never;

/** What the definitions function receives. */
export interface StoreContext<S> {
  /** The store's operations; filled in once the definitions function has returned. */
  readonly operations: Readonly<Record<string, any>>;
  get<K extends keyof S>(key: K): S[K];
  set<K extends keyof S>(key: K, value: S[K]): void;
  update<K extends keyof S>(key: K, fn: (value: S[K]) => S[K]): void;
}

export interface StoreOptions {
  /** Defaults for every asynchronous operation; an operation's own fields win one by one. */
  retry?: RetryOptions;
}

export interface Store<S, O> {
  readonly operations: O;
  get<K extends keyof S>(key: K): S[K];
  /** Called after every `set` of the key that changed its value. */
  subscribe<K extends keyof S>(key: K, listener: (change: { data: S[K] }) => void): () => void;
  /** Called with (handle, params) on every call of the asynchronous operation. */
  onExecution<N extends AsyncNames<O>>(name: N, listener: ExecutionListener<O[N]>): () => void;
  /** Cancels every run, queued call and waiter and drops every listener; the state stays readable. */
  destroy(): void;
  /** Resolves once no run is in flight, runs started meanwhile included; never rejects. */
  settled(): Promise<void>;
}
