// The operation stores' bindings to the UI toolkit.
export { type Destroyable, useScopedStore } from "./use-scoped-store";
export { useStoreValue } from "./use-store-value";
