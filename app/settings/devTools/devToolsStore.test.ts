import { describe, expect, it } from "vitest";
import { createDevToolsStore, type QueryKind } from "./devToolsStore";

type Run = [sql: string, kind: QueryKind, durationMs: number];

describe("recordQuery", () => {
  it.each<[string, Run[], Record<string, unknown>[]]>([
    [
      "statements differing only in white space share one stat",
      [
        ["SELECT *\n  FROM notes\tWHERE id = ?", "select", 2],
        ["  SELECT * FROM notes WHERE id = ?  ", "select", 4],
      ],
      [{ sql: "SELECT * FROM notes WHERE id = ?", count: 2, totalMs: 6 }],
    ],
    [
      "a plan of a statement is never recorded, in either case",
      [
        ["EXPLAIN QUERY PLAN SELECT 1", "select", 1],
        ["\n explain select 1", "select", 1],
        ["Explain\tSELECT 1", "select", 1],
        ["EXPLAINED_VIEW_LOAD", "execute", 1],
      ],
      [{ sql: "EXPLAINED_VIEW_LOAD", count: 1 }],
    ],
    [
      "three runs: smallest, largest, latest, count, and the first kind",
      [
        ["DELETE FROM drafts", "execute", 5],
        ["DELETE FROM drafts", "select", 1.5],
        ["DELETE FROM drafts", "execute", 3],
      ],
      [
        {
          sql: "DELETE FROM drafts",
          kind: "execute",
          count: 3,
          totalMs: 9.5,
          minMs: 1.5,
          maxMs: 5,
          lastMs: 3,
        },
      ],
    ],
  ])("%s", (_name, runs, expected) => {
    const store = createDevToolsStore();
    for (const [sql, kind, durationMs] of runs) store.operations.recordQuery({ sql, kind, durationMs });
    const stats = [...store.get("stats").values()];
    expect(stats).toHaveLength(expected.length);
    expected.forEach((stat, i) => expect(stats[i]).toMatchObject(stat));
    for (const stat of stats) expect(store.get("stats").get(stat.sql)).toBe(stat);
  });

  it("starts off and empty, wakes subscribers only on a change, and resets the figures", () => {
    const store = createDevToolsStore();
    expect(store.get("devToolsEnabled")).toBe(false);
    expect(store.get("stats").size).toBe(0);
    const seen: boolean[] = [];
    store.subscribe("devToolsEnabled", ({ data }) => seen.push(data));
    for (const enabled of [false, true, true, false]) store.operations.setDevToolsEnabled({ enabled });
    expect(seen).toEqual([true, false]);
    store.operations.recordQuery({ sql: "SELECT 1", kind: "select", durationMs: 1 });
    const before = store.get("stats");
    store.operations.resetStats();
    expect(store.get("stats").size).toBe(0);
    expect(before.size).toBe(1);
  });
});
