import { useCallback } from "react";
import type { Op } from "../tarnlet";
import { useDb } from "./db-context";

type OpArgs<A> = undefined extends A ? [arg?: A] : [arg: A];

/** A function, stable per database and op, that runs the op on the context's database. */
export function useOp<A, R>(op: Op<A, R>): (...args: OpArgs<A>) => R {
  const db = useDb();
  return useCallback((...args: OpArgs<A>) => db.run(op, ...args), [db, op]);
}
