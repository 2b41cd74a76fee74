import { describe, expect, it } from "vitest";
import { createDb, effect, feature, table, type RegisterTask, type Transaction, type Watch } from "../index";
import { errorLog, exec, items, schema, settle, type Item } from "./fixtures";

const storage = table(schema<Item>(), { key: "id" });
const outside = table(schema<Item>(), { key: "id" });

function setup(watch: (q: Watch, task: RegisterTask) => unknown, inputs: object[] = [items, storage]) {
  const errs = errorLog();
  const db = createDb({
    features: {
      f: feature({
        tables: { items, storage, outside },
        ops: { exec },
        effects: { e: effect({ inputs, watch }) },
      }),
    },
    onError: errs.onError,
  });
  const write = (fn: (tx: Transaction) => unknown) => db.run(exec, fn);
  return { db, log: errs.log, write };
}

describe("each", () => {
  it("runs children as rows come, change and go; rerunOn limits re-runs", async () => {
    const runs: string[] = [];
    let rootRuns = 0;
    let results: unknown[] = [];
    const { write } = setup((q) => {
      rootRuns++;
      results = q.each(items.byStatus.statusEq("on"), (row, prev) => {
        runs.push(`${String(row.id)}:${String(row.n)}<-${prev === undefined ? "none" : String(prev.n)}`);
        return row.n;
      });
      q.each(items.byStatus.statusEq("on"), (row) => runs.push(`quiet ${String(row.id)}`), { rerunOn: [] });
      q.each(items.byStatus.statusEq("on"), (row) => runs.push(`tag ${String(row.id)}`), {
        rerunOn: ["tag"],
      });
    });
    expect(rootRuns).toBe(0);
    write((tx) => tx.insert(items, { id: 1, status: "on", n: 1, tag: "a" }));
    await settle();
    expect(rootRuns).toBe(1);
    expect(runs.splice(0)).toEqual(["1:1<-none", "quiet 1", "tag 1"]);

    write((tx) => tx.update(items, 1, { n: 2 }));
    await settle();
    expect(runs.splice(0)).toEqual(["1:2<-1"]);
    expect(results).toEqual([2]);

    write((tx) => tx.update(items, 1, { tag: "b" }));
    await settle();
    expect(runs.splice(0)).toEqual(["1:2<-2", "tag 1"]);

    write((tx) => {
      tx.insert(items, { id: 2, status: "on", n: 5 });
      tx.delete(items, 2);
      tx.insert(items, { id: 0, status: "on", n: 0 });
    });
    await settle();
    expect(runs.splice(0)).toEqual(["0:0<-none", "quiet 0", "tag 0"]);
    expect(results).toEqual([0, 2]);
    expect(rootRuns).toBe(4);

    write((tx) => tx.update(items, 1, { status: "off" }));
    await settle();
    expect(runs).toEqual([]);
    expect(results).toEqual([0]);
  });

  it("loses the positional match when a collection is called only under a condition", async () => {
    const runs: string[] = [];
    const { write } = setup((q) => {
      const flag = q.read(storage.get("flag"));
      if (flag?.n === 1) q.with(storage.get("x"), () => runs.push("with"));
      q.each(items.all(), (row) => runs.push(`each ${String(row.id)}`));
    });
    write((tx) => tx.insert(items, { id: "a" }));
    await settle();
    write((tx) => tx.insert(storage, { id: "flag", n: 1 }));
    await settle();
    expect(runs).toEqual(["each a", "with", "each a"]);
  });

  it("re-runs in full only the children that read a changed row", async () => {
    const runs: string[] = [];
    const { write } = setup((q) => {
      q.each(items.all(), (row) => {
        q.read(storage.get(row.tag));
        runs.push(String(row.id));
      });
    });
    write((tx) => {
      tx.insert(items, { id: 1, tag: "s1" });
      tx.insert(items, { id: 2, tag: "s2" });
      tx.insert(items, { id: 3, tag: "s1" });
    });
    await settle();
    runs.length = 0;
    write((tx) => tx.insert(storage, { id: "s1" }));
    await settle();
    expect(runs).toEqual(["1", "3"]);
  });
});

describe("with and reduce", () => {
  it("with on a get sees nothing until the row exists, and rerunOn filters updates", async () => {
    const seen: unknown[] = [];
    const { write } = setup((q) => {
      q.with(storage.get("s"), (row) => seen.push(row?.n), { rerunOn: ["n"] });
    });
    write((tx) => tx.insert(items, { id: "kick" }));
    await settle();
    write((tx) => tx.insert(storage, { id: "s", n: 1 }));
    await settle();
    write((tx) => tx.update(storage, "s", { tag: "ignored" }));
    await settle();
    write((tx) => tx.update(storage, "s", { n: 2 }));
    await settle();
    write((tx) => tx.delete(storage, "s"));
    await settle();
    expect(seen).toEqual([undefined, 1, 2, undefined]);
  });

  it("reduce folds values in and out incrementally", async () => {
    let total: unknown;
    let calls = 0;
    const sum = {
      init: () => 0,
      add: (a: number, v: number) => (calls++, a + v),
      remove: (a: number, v: number) => (calls++, a - v),
    };
    const { write } = setup((q) => {
      total = q.reduce(items.all(), (row: Item) => row.n ?? 0, sum);
    });
    write((tx) => {
      for (let i = 1; i <= 4; i++) tx.insert(items, { id: i, n: i });
    });
    await settle();
    expect(total).toBe(10);
    calls = 0;
    write((tx) => tx.update(items, 2, { n: 20 }));
    await settle();
    expect(total).toBe(28);
    expect(calls).toBe(2);
    write((tx) => tx.delete(items, 4));
    await settle();
    expect(total).toBe(24);
  });
});

describe("failures", () => {
  it("a root that fails on its first run is retried at the next change of any input", async () => {
    let runs = 0;
    const { write, log } = setup((q) => {
      runs++;
      q.each(items.byStatus.statusEq("never"), () => undefined);
      if (runs === 1) throw new Error("first run fails");
    });
    write((tx) => tx.insert(items, { id: 1, status: "unrelated" }));
    await settle();
    write((tx) => tx.insert(storage, { id: "x" }));
    await settle();
    write((tx) => tx.insert(storage, { id: "y" }));
    await settle();
    expect(runs).toBe(2);
    expect(log).toEqual(["f.e: first run fails"]);
  });

  it("a failing per-row run keeps its task and is reported with the row's path", async () => {
    const signals: AbortSignal[] = [];
    const { write, log } = setup((q, task) => {
      q.each(items.all(), (row) => {
        if (row.n === 2) throw new Error("bad row");
        task(({ signal }) => {
          signals.push(signal);
        });
      });
    });
    write((tx) => tx.insert(items, { id: "k", n: 1 }));
    await settle();
    write((tx) => tx.update(items, "k", { n: 2 }));
    await settle();
    expect(log).toEqual(["f.e/k: bad row"]);
    expect(signals).toHaveLength(1);
    expect(signals[0]!.aborted).toBe(false);
    write((tx) => tx.update(items, "k", { n: 3 }));
    await settle();
    expect(signals).toHaveLength(2);
    expect(signals[0]!.aborted).toBe(true);
  });

  it.each<[string, (q: Watch, task: RegisterTask) => unknown, string]>([
    [
      "a table that is no input",
      (q) => q.each(outside.all(), () => 1),
      "f.e: tarnlet: f.e called q.each on a table that is not one of its declared inputs.",
    ],
    [
      "a read of a table that is no input",
      (q) => q.read(outside.all()),
      "f.e: tarnlet: f.e called q.read on a table that is not one of its declared inputs.",
    ],
    [
      "each without a function",
      (q) => q.each(items.all(), undefined as never),
      "f.e: tarnlet: q.each expects a function.",
    ],
    [
      "with without a function",
      (q) => q.with(items.all(), 3 as never),
      "f.e: tarnlet: q.with expects a function.",
    ],
    [
      "reduce without a reducer",
      (q) => q.reduce(items.all(), {} as never),
      "f.e: tarnlet: q.reduce expects a reducer ({ init, add, remove }).",
    ],
    ["task that is no function", (_q, task) => task(1 as never), "f.e: tarnlet: task expects a function."],
    [
      "two tasks in one run",
      (_q, task) => (task(() => {}), task(() => {})),
      "f.e: tarnlet: f.e registered more than one task.",
    ],
    [
      "an op from a watch function",
      (_q) => ranDb!.run(exec, () => 1),
      "f.e: tarnlet: ops cannot be called from subscribers, compute or watch functions.",
    ],
  ])("reports %s", async (_name, watch, expected) => {
    const { db, write, log } = setup(watch);
    ranDb = db;
    write((tx) => tx.insert(items, { id: 1 }));
    await settle();
    expect(log).toEqual([expected]);
  });

  it("refuses watch calls outside a run", async () => {
    let saved: { q: Watch; task: RegisterTask } | undefined;
    const { write } = setup((q, task) => {
      saved = { q, task };
    });
    write((tx) => tx.insert(items, { id: 1 }));
    await settle();
    expect(() => saved!.q.each(items.all(), () => 1)).toThrow(
      "tarnlet: q.each can only be called while f.e is running.",
    );
    expect(() => saved!.q.read(items.all())).toThrow(
      "tarnlet: q.read can only be called while f.e is running.",
    );
    expect(() => saved!.task(() => {})).toThrow("tarnlet: task can only be called while f.e is running.");
  });
});

let ranDb: { run: (o: typeof exec, fn: () => unknown) => unknown } | undefined;
