// The reactive database's bindings to the UI toolkit.
export { DbProvider, useDb } from "./db-context";
export { useOp } from "./use-op";
export { useQuery } from "./use-query";
