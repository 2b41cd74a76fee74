import { makeHandle } from "./handles";
import type { Feature, FeatureParts } from "./db-types";

export interface FeatureDef {
  readonly tables: ReadonlyMap<string, unknown>;
  readonly ops: ReadonlyMap<string, unknown>;
  readonly effects: ReadonlyMap<string, unknown>;
}

/** Groups tables, ops and effects; nothing is checked until a database registers it. */
export function feature<const P extends FeatureParts>(parts: P): Feature<P> {
  const def: FeatureDef = {
    tables: new Map(Object.entries(parts?.tables ?? {})),
    ops: new Map(Object.entries(parts?.ops ?? {})),
    effects: new Map(Object.entries(parts?.effects ?? {})),
  };
  return makeHandle(Object.freeze({ kind: "feature" as const }), "feature", def) as Feature<P>;
}
