import type { StandardSchemaV1 } from "./schema";
import { defineTable, type Table } from "./table";

export interface TaskRow {
  readonly id: number;
  readonly effect: string;
  readonly path: string;
  readonly label: string;
  readonly status: "running" | "done" | "failed" | "aborted";
  readonly abortReason: null | "restarted" | "scopeDisposed" | "effectDisabled";
  readonly restartOf: number | null;
  readonly note: string | null;
  readonly error: unknown;
  readonly startedAt: number;
  readonly endedAt: number | null;
}

export interface EffectRow {
  readonly name: string;
  readonly inputs: readonly string[];
  readonly state: "active" | "disabled";
  readonly running: number;
  readonly started: number;
  readonly done: number;
  readonly failed: number;
  readonly aborted: number;
}

export interface TableRow {
  readonly name: string;
  readonly kind: "table";
  readonly key: string;
  readonly indexes: Readonly<Record<string, readonly string[]>>;
  readonly table: object;
}

const passThrough: StandardSchemaV1 = {
  "~standard": { version: 1, vendor: "tarnlet", validate: (value: unknown) => ({ value }) },
};

/** The introspection tables; only a database created with `introspect` registers and writes them. */
export const sys = {
  tasks: defineTable(
    passThrough,
    { key: "id", indexes: { byEffect: ["effect", "status"], byStatus: ["status"] } },
    "sys.tasks",
  ) as Table<TaskRow, { byEffect: ["effect", "status"]; byStatus: ["status"] }>,
  effects: defineTable(passThrough, { key: "name" }, "sys.effects") as Table<EffectRow>,
  tables: defineTable(passThrough, { key: "name", indexes: { byKind: ["kind"] } }, "sys.tables") as Table<
    TableRow,
    { byKind: ["kind"] }
  >,
};
