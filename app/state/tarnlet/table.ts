import { fetchDefinition, makeHandle } from "./handles";
import { queryKeyText, type RangeBounds } from "./keys";
import type { Query, QueryDef } from "./query";
import type { StandardSchemaV1 } from "./schema";
import { PK_INDEX, takeTableId, type TableDef } from "./table-def";

type Lit<V> = V | null | undefined;
type ColValue<R, C extends string> = C extends keyof R ? Lit<R[C]> : unknown;

export type ListQuery<R> = Query<readonly R[]>;
export type RowQuery<R> = Query<R | undefined>;

/** A range with a lower bound may still take an upper one, and the other way round. */
export type LowerRange<R, C extends string> = ListQuery<R> & {
  readonly [K in `${C}Lt` | `${C}Lte`]: (v: ColValue<R, C>) => ListQuery<R>;
};
export type UpperRange<R, C extends string> = ListQuery<R> & {
  readonly [K in `${C}Gt` | `${C}Gte`]: (v: ColValue<R, C>) => ListQuery<R>;
};

export type IndexBuilders<R, Cols extends readonly string[]> = Cols extends readonly [
  infer C extends string,
  ...infer Rest extends readonly string[],
]
  ? { readonly [K in `${C}Eq`]: (v: ColValue<R, C>) => IndexQuery<R, Rest> } & {
      readonly [K in `${C}Gt` | `${C}Gte`]: (v: ColValue<R, C>) => LowerRange<R, C>;
    } & { readonly [K in `${C}Lt` | `${C}Lte`]: (v: ColValue<R, C>) => UpperRange<R, C> }
  : unknown;

export type IndexQuery<R, Cols extends readonly string[]> = ListQuery<R> & IndexBuilders<R, Cols>;

export type Table<R, I extends Record<string, readonly string[]> = Record<never, never>> = {
  readonly kind: "table";
  all(): ListQuery<R>;
  get(key: unknown): RowQuery<R>;
} & { readonly [N in keyof I]: IndexQuery<R, I[N]> };

export interface TableOptions<R, I> {
  key: keyof R & string;
  indexes?: I;
  generate?: () => unknown;
}

const RESERVED = new Set(["all", "get", PK_INDEX]);

function makeQuery(
  table: TableDef,
  index: string,
  prefix: readonly unknown[],
  range: RangeBounds | undefined,
  single: boolean,
): Query<unknown> {
  const cols = table.indexes.get(index)!;
  const def: QueryDef = {
    table,
    index,
    cols,
    prefix,
    range,
    single,
    key: queryKeyText(table.id, index, single, prefix, range),
  };
  const handle: Record<string, unknown> = { kind: "query" };
  const p = prefix.length;
  const col = cols[p];
  // `all()` and `get(k)` carry no builders: the key index is reached through `get`.
  if (!single && col !== undefined && index !== PK_INDEX) {
    const lower = (v: unknown, inc: boolean): Query<unknown> =>
      makeQuery(table, index, prefix, { ...(range ?? NO_RANGE), hasLo: true, lo: v, loInc: inc }, false);
    const upper = (v: unknown, inc: boolean): Query<unknown> =>
      makeQuery(table, index, prefix, { ...(range ?? NO_RANGE), hasHi: true, hi: v, hiInc: inc }, false);
    if (!range)
      handle[`${col}Eq`] = (v: unknown) => makeQuery(table, index, [...prefix, v], undefined, false);
    if (!range?.hasLo) {
      handle[`${col}Gt`] = (v: unknown) => lower(v, false);
      handle[`${col}Gte`] = (v: unknown) => lower(v, true);
    }
    if (!range?.hasHi) {
      handle[`${col}Lt`] = (v: unknown) => upper(v, false);
      handle[`${col}Lte`] = (v: unknown) => upper(v, true);
    }
  }
  return makeHandle(Object.freeze(handle), "query", def) as unknown as Query<unknown>;
}

const NO_RANGE: RangeBounds = {
  hasLo: false,
  lo: undefined,
  loInc: false,
  hasHi: false,
  hi: undefined,
  hiInc: false,
};

export function defineTable(
  schema: unknown,
  options: { key?: unknown; indexes?: Record<string, readonly string[]>; generate?: () => unknown },
  systemName?: string,
): object {
  const std = (schema as { "~standard"?: { validate?: unknown } } | null | undefined)?.["~standard"];
  if (typeof std?.validate !== "function") throw new TypeError("tarnlet: table() expects a Standard Schema.");
  if (typeof options?.key !== "string") {
    throw new TypeError("tarnlet: table() expects a `key` option naming the primary key.");
  }
  const key = options.key;
  const indexes = new Map<string, readonly string[]>([[PK_INDEX, Object.freeze([key])]]);
  for (const [name, cols] of Object.entries(options.indexes ?? {})) {
    if (RESERVED.has(name)) throw new Error(`tarnlet: "${name}" is reserved and cannot name an index.`);
    indexes.set(name, Object.freeze([...cols]));
  }
  const def: TableDef = {
    id: takeTableId(),
    schema: schema as StandardSchemaV1,
    key,
    generate: options.generate,
    indexes,
    systemName,
    handle: {},
  };
  const handle: Record<string, unknown> = {
    kind: "table",
    all: () => makeQuery(def, PK_INDEX, [], undefined, false),
    get: (k: unknown) => makeQuery(def, PK_INDEX, [k], undefined, true),
  };
  for (const name of indexes.keys()) {
    if (name !== PK_INDEX) handle[name] = makeQuery(def, name, [], undefined, false);
  }
  def.handle = makeHandle(Object.freeze(handle), "table", def);
  return def.handle;
}

/** Defines a table of immutable rows validated by `schema`, keyed by `options.key`. */
export function table<
  R extends object,
  const I extends Record<string, readonly string[]> = Record<never, never>,
>(schema: StandardSchemaV1<unknown, R>, options: TableOptions<R, I>): Table<R, I> {
  return defineTable(schema, options) as Table<R, I>;
}

export function tableDefOf(value: unknown, what = "table"): TableDef {
  return fetchDefinition<TableDef>(value, "table", what);
}

export function queryDefOf(value: unknown): QueryDef {
  return fetchDefinition<QueryDef>(value, "query");
}

/** The query's text identity: equal for every handle that describes the same query. */
export function queryKey(query: Query<unknown>): string {
  return queryDefOf(query).key;
}
