import { makeHandle } from "./handles";
import type { Db, Effect } from "./db-types";
import type { Op, OpArgs } from "./op";
import type { Query } from "./query";
import { tableDefOf } from "./table";
import type { TableDef } from "./table-def";

export interface CollectionOptions {
  /** Field names: an update re-runs a row's child only when one of them changed. */
  rerunOn?: readonly string[];
}

export interface Reducer<V, A, Out = A> {
  init(): A;
  add(acc: A, value: V): A;
  remove(acc: A, value: V): A;
  result?(acc: A): Out;
}

export interface Watch {
  each<R, V>(
    query: Query<readonly R[]>,
    fn: (row: R, previous: R | undefined) => V,
    options?: CollectionOptions,
  ): V[];
  reduce<R, V, A, Out = A>(
    query: Query<readonly R[]>,
    fn: (row: R) => V,
    reducer: Reducer<V, A, Out>,
    options?: CollectionOptions,
  ): Out;
  reduce<R, A, Out = A>(
    query: Query<readonly R[]>,
    reducer: Reducer<R, A, Out>,
    options?: CollectionOptions,
  ): Out;
  with<T, V>(query: Query<T>, fn: (result: T) => V, options?: CollectionOptions): V;
  read<T>(query: Query<T>): T;
}

export interface TaskContext {
  /** Read-only view of the database. */
  readonly db: Pick<Db, "read">;
  readonly signal: AbortSignal;
  run<A, R>(op: Op<A, R>, arg: A, options?: { ignoreAbort?: boolean }): R;
  run<A, R>(op: Op<A, R>, ...args: OpArgs<A>): R;
  /** Leaves a note on the task's introspection row. */
  note(text: string): void;
}

export type TaskFn = (ctx: TaskContext) => void | PromiseLike<unknown>;

export interface TaskOptions {
  label?: string;
}

export type RegisterTask = (fn: TaskFn, options?: TaskOptions) => void;

export interface EffectDefinition {
  inputs: readonly object[];
  watch: (q: Watch, task: RegisterTask) => unknown;
}

export interface EffectDef {
  readonly inputs: readonly TableDef[];
  readonly watch: (q: Watch, task: RegisterTask) => unknown;
}

export function effect(definition: EffectDefinition): Effect {
  const inputs = Array.from(definition?.inputs ?? [], (i) => tableDefOf(i, "table or aggregate as input"));
  if (typeof definition.watch !== "function")
    throw new TypeError("tarnlet: effect() expects a watch function.");
  const def: EffectDef = { inputs, watch: definition.watch };
  return makeHandle(Object.freeze({ kind: "effect" as const }), "effect", def) as Effect;
}
