// tarnlet: the application's reactive in-memory database.
export { compareValues } from "./compare";
export { createDb } from "./create-db";
export type { Db, DbOptions, Effect, ErrorInfo, Feature, FeatureParts, OpsOf } from "./db-types";
export { effect } from "./effect";
export type {
  CollectionOptions,
  EffectDefinition,
  Reducer,
  RegisterTask,
  TaskContext,
  TaskFn,
  TaskOptions,
  Watch,
} from "./effect";
export { feature } from "./feature";
export { defaultTaskHistory } from "./introspection";
export { op } from "./op";
export type { Op, Patch, TableLike, Transaction } from "./op";
export { OrderedIndex } from "./ordered-index";
export type { Query, ResultOf } from "./query";
export type { Row, SchemaIssue, SchemaResult, StandardSchemaV1 } from "./schema";
export { sys } from "./system-tables";
export type { EffectRow, TableRow, TaskRow } from "./system-tables";
export { queryKey, table } from "./table";
export type { IndexQuery, ListQuery, RowQuery, Table, TableOptions } from "./table";
export { maxRestartStreak } from "./tasks";
