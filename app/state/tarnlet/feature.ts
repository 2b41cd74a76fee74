import { makeHandle } from "./handles";
import type { Effect } from "./effect";
import type { Op } from "./op";

export interface FeatureParts {
  tables?: Record<string, object>;
  ops?: Record<string, Op<any, any>>;
  effects?: Record<string, Effect>;
}

declare const featureBrand: unique symbol;

export interface Feature<P extends FeatureParts = FeatureParts> {
  readonly kind: "feature";
  readonly [featureBrand]?: P;
}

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
