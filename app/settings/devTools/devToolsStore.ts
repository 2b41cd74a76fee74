// The developer statistics' switch and the SQL timings, one figure per statement text.
import { createStore } from "../../state/corvel";

export type QueryKind = "execute" | "select";

export interface QueryStat {
  /** The statement with its white space collapsed: also its key in `stats`. */
  sql: string;
  /** How the statement was run the first time. */
  kind: QueryKind;
  count: number;
  totalMs: number;
  minMs: number;
  maxMs: number;
  lastMs: number;
}

export interface DevToolsState {
  stats: ReadonlyMap<string, QueryStat>;
  devToolsEnabled: boolean;
}

/** Every run of white space as one blank, trimmed: statements differing only in layout are one. */
export function normaliseSql(sql: string): string {
  return sql.replace(/\s+/g, " ").trim();
}

// A query plan of a statement is no statement of the page's own.
const explain = /^explain\b/i;

export function createDevToolsStore() {
  const initial: DevToolsState = { stats: new Map(), devToolsEnabled: false };
  return createStore(initial, ({ set, update }) => ({
    recordQuery: {
      type: "sync",
      execute: ({ sql, kind, durationMs }: { sql: string; kind: QueryKind; durationMs: number }) => {
        const key = normaliseSql(sql);
        if (explain.test(key)) return;
        update("stats", (stats) => {
          const known = stats.get(key);
          const next = new Map(stats);
          next.set(
            key,
            known
              ? {
                  ...known,
                  count: known.count + 1,
                  totalMs: known.totalMs + durationMs,
                  minMs: Math.min(known.minMs, durationMs),
                  maxMs: Math.max(known.maxMs, durationMs),
                  lastMs: durationMs,
                }
              : {
                  sql: key,
                  kind,
                  count: 1,
                  totalMs: durationMs,
                  minMs: durationMs,
                  maxMs: durationMs,
                  lastMs: durationMs,
                },
          );
          return next;
        });
      },
    },
    resetStats: { type: "sync", execute: () => set("stats", new Map()) },
    // The store wakes subscribers only when the value differs.
    setDevToolsEnabled: {
      type: "sync",
      execute: ({ enabled }: { enabled: boolean }) => set("devToolsEnabled", enabled),
    },
  }));
}

export type DevToolsStore = ReturnType<typeof createDevToolsStore>;
