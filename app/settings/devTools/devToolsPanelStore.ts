// The developer tools panel's own state, made with the panel and dropped with it: the query-plan
// boxes by statement, the statements shown in full and the requests shown with their bodies.
import { errorMessage } from "../../api/errors";
import { createStore } from "../../state/corvel";
import { runQueryPlan } from "../../db/queryPlan";

export type PlanBox = { loading: true } | { plan: readonly string[] } | { error: string };

export interface DevToolsPanelState {
  plans: ReadonlyMap<string, PlanBox>;
  expandedSql: ReadonlySet<string>;
  expandedRequests: ReadonlySet<number>;
}

function toggled<T>(set: ReadonlySet<T>, item: T): ReadonlySet<T> {
  const next = new Set(set);
  if (!next.delete(item)) next.add(item);
  return next;
}

export function createDevToolsPanelStore() {
  const initial: DevToolsPanelState = {
    plans: new Map(),
    expandedSql: new Set(),
    expandedRequests: new Set(),
  };
  return createStore(initial, ({ get, update }) => {
    const withBox = (sql: string, box: PlanBox | undefined) =>
      update("plans", (plans) => {
        const next = new Map(plans);
        if (box) next.set(sql, box);
        else next.delete(sql);
        return next;
      });
    return {
      /** Hide the statement's plan when a box is open; else open one and run the plan into it. */
      togglePlan: {
        type: "sync",
        execute: (sql: string) => {
          if (get("plans").has(sql)) return withBox(sql, undefined);
          const box: PlanBox = { loading: true };
          withBox(sql, box);
          // A box hidden (or hidden and opened again) meanwhile is not this run's any more.
          const settle = (result: PlanBox) => {
            if (get("plans").get(sql) === box) withBox(sql, result);
          };
          runQueryPlan(sql).then(
            (plan) => settle({ plan }),
            (error: unknown) => settle({ error: errorMessage(error) }),
          );
        },
      },
      toggleSql: {
        type: "sync",
        execute: (sql: string) => update("expandedSql", (s) => toggled(s, sql)),
      },
      toggleRequest: {
        type: "sync",
        execute: (id: number) => update("expandedRequests", (s) => toggled(s, id)),
      },
    };
  });
}

export type DevToolsPanelStore = ReturnType<typeof createDevToolsPanelStore>;
