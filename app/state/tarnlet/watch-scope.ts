import type { CollectionOptions, Reducer, TaskFn } from "./effect";
import type { QueryDef } from "./query";
import type { Row } from "./schema";

export type CollectionKind = "each" | "reduce" | "with";

export const GONE = Symbol("gone");

/** A read made by a scope: a change to a row matching it re-runs the scope in full. */
export class ReadWatcher {
  constructor(
    readonly query: QueryDef,
    readonly scope: WatchScope,
  ) {}
}

interface RunState {
  readonly full: boolean;
  cursor: number;
  readonly claimed: Set<WatchCollection>;
  readonly created: WatchCollection[];
  readonly nextCollections: WatchCollection[];
  readonly nextReads: Map<string, ReadWatcher>;
  nextTask: { fn: TaskFn; label: string | undefined } | undefined;
}

/** One evaluation context of an effect: the root, or the child of a collection. */
export class WatchScope {
  lastRow: Row | undefined;
  value: unknown;
  collections: WatchCollection[] = [];
  reads = new Map<string, ReadWatcher>();
  dirtyFull = false;
  dirtyPath = false;
  disposed = false;
  run: RunState | undefined;
  task: TaskRecord | undefined;
  /** For a child of an each collection: the row by which it is placed in the result. */
  placed: Row | undefined;

  constructor(
    readonly parent: WatchCollection | undefined,
    /** Whether `key` is set: children of each and reduce collections. */
    readonly keyed: boolean,
    readonly key: unknown,
    public row: Row | undefined,
  ) {}

  beginRun(full: boolean): void {
    this.run = {
      full,
      cursor: 0,
      claimed: new Set(),
      created: [],
      nextCollections: [],
      nextReads: new Map(),
      nextTask: undefined,
    };
  }
}

/** The result of one `q.each`, `q.reduce` or `q.with` call, maintained incrementally. */
export class WatchCollection {
  readonly children = new Map<unknown, WatchScope>();
  /** The one child of a with collection. */
  child: WatchScope | undefined;
  pending = new Map<unknown, Row | typeof GONE>();
  dirtyChildren = new Set<WatchScope>();
  dirtyPath = false;
  disposed = false;
  acc: unknown;
  result: unknown;
  /** For each: the rows behind `result`, in the query's order. */
  resultRows: Row[] = [];

  constructor(
    readonly owner: WatchScope,
    readonly kind: CollectionKind,
    readonly query: QueryDef,
    public fn: ((...args: any[]) => unknown) | undefined,
    readonly reducer: Reducer<unknown, unknown, unknown> | undefined,
    public rerunOn: CollectionOptions["rerunOn"],
  ) {}
}

export type AbortReason = "restarted" | "scopeDisposed" | "effectDisabled";

/** A task registered by a scope's run, waiting to start or running. */
export class TaskRecord {
  id: number | undefined;
  controller: AbortController | undefined;
  cancelled = false;
  ended = false;

  constructor(
    readonly fn: TaskFn,
    readonly scope: WatchScope,
    readonly label: string | undefined,
    readonly restartOf: number | null,
  ) {}
}
