import type { Op, OpArgs } from "./op";
import type { Query } from "./query";

// The handles' types live with the database's, which refer to them, so that feature.ts, effect.ts
// and this module need not import one another.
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

export interface Effect {
  readonly kind: "effect";
}

type OpFunctions<O> = {
  readonly [N in keyof O]: O[N] extends Op<infer A, infer R> ? (...args: OpArgs<A>) => R : never;
};

export type OpsOf<F> = {
  readonly [K in keyof F]: F[K] extends Feature<infer P>
    ? P extends { ops?: infer O }
      ? OpFunctions<NonNullable<O>>
      : Record<never, never>
    : never;
};

export interface ErrorInfo {
  readonly db: Db;
  readonly source: string;
}

export interface DbOptions<F extends Record<string, Feature<FeatureParts>>> {
  features?: F;
  validate?: boolean;
  freeze?: boolean;
  onError?: (error: unknown, info: ErrorInfo) => void;
  /** Off when absent or false; a record keeps `history` finished tasks per effect (20 by default). */
  introspect?: boolean | { history?: number };
}

export interface Db<F = Record<string, Feature>> {
  /** Per feature, one function per op that runs it through `run`. */
  readonly ops: OpsOf<F>;
  /** The query's committed result: a list of rows, or for `get` a row or nothing. */
  read<T>(query: Query<T>): T;
  /** Calls back at once, then once per flush in which the result changed. Returns the unsubscribe. */
  subscribe<T>(query: Query<T>, callback: (result: T) => void): () => void;
  /** Runs the op as one transaction; its error reaches the caller and nothing is committed. */
  run<A, R>(op: Op<A, R>, ...args: OpArgs<A>): R;
  dispose(): void;
  /** Resolves once no task's work is under way, aborted tasks and tasks started meanwhile included. */
  settled(): Promise<void>;
}
