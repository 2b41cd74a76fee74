import type { StandardSchemaV1 } from "./schema";

/** The immutable definition made by one `table` call. */
export interface TableDef {
  readonly id: number;
  readonly schema: StandardSchemaV1;
  readonly key: string;
  readonly generate: (() => unknown) | undefined;
  /** `$pk` first, then the declared indexes in declaration order. */
  readonly indexes: ReadonlyMap<string, readonly string[]>;
  /** The registered name of a system table ("sys.tasks", ...); undefined for application tables. */
  readonly systemName: string | undefined;
  /** The public handle, kept so that introspection can list it. */
  handle: object;
}

let nextTableId = 1;

export function takeTableId(): number {
  return nextTableId++;
}

export const PK_INDEX = "$pk";
