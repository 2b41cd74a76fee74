export { openDatabase, closeDatabase, deleteDatabase } from "./database";
export { assertNoBlobParams, blobColumns, reviveBlobColumns } from "./blobColumns";
export { runMigrations } from "./runMigrations";
export { migrations, type Migration } from "./migrations";
export { withQueryTiming, setQueryTimingSink, type QueryTiming, type QueryTimingSink } from "./queryTiming";
export { BoundedMap } from "./boundedMap";
export type { DbAdapter, ExecuteResult, SqlParam, SqlRow, SqlValue } from "./types";
