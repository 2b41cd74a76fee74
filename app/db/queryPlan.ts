// The query plans the developer statistics show on demand, from whichever database is open.
import type { DbAdapter } from "./types";

/** The plan lines of one SQL text. */
export type QueryPlanRunner = (sql: string) => Promise<string[]>;

let runner: QueryPlanRunner | undefined;

/** Installs the runner of the open database, or removes it (none while no database is open). */
export function registerQueryPlanRunner(next: QueryPlanRunner | undefined): void {
  runner = next;
}

export async function runQueryPlan(sql: string): Promise<string[]> {
  if (!runner) throw new Error("Query plan runner not registered");
  return runner(sql);
}

/**
 * The runner for an account database. Give it the adapter before any timing wrapper, so that
 * asking for a plan does not show up among the timings. Every "?" is bound to null: a plan
 * does not depend on the values.
 */
export function accountQueryPlanRunner(db: DbAdapter): QueryPlanRunner {
  return async (sql) => {
    const markers = sql.split("?").length - 1;
    const rows = await db.select<{ detail: string }>(
      `EXPLAIN QUERY PLAN ${sql}`,
      Array.from({ length: markers }, () => null),
    );
    return rows.map((row) => row.detail);
  };
}
