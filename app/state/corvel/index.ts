// corvel: operation stores, a few named state slots with synchronous and asynchronous
// operations ordered per lane.
export { AbortError, isAbortError } from "./abort";
export { sleep } from "./attempts";
export { createStore } from "./create-store";
export type {
  AsyncNames,
  AsyncOperation,
  AsyncOperationDefinition,
  Concurrency,
  ExecutionListener,
  ExecutionState,
  ExecutionStatus,
  OperationDefinition,
  OperationHandle,
  OperationsOf,
  ParamsArgs,
  RetryOptions,
  Store,
  StoreContext,
  StoreOptions,
  SyncOperation,
  SyncOperationDefinition,
} from "./types";
