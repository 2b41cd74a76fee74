import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  createDb,
  effect,
  feature,
  op,
  sys,
  table,
  type RegisterTask,
  type TaskContext,
  type Transaction,
  type Watch,
} from "../index";
import { errorLog, exec, items, schema, settle, type Item } from "./fixtures";

const counter = table(schema<Item>(), { key: "id" });

const bump = op((tx: Transaction) => {
  const row = tx.read(counter.get("c"));
  tx.upsert(counter, { id: "c", n: (row?.n ?? 0) + 1 });
});
const mark = op((tx: Transaction, id: unknown) => tx.upsert(counter, { id: `mark ${String(id)}` }));

type WatchFn = (q: Watch, task: RegisterTask) => unknown;

function setup(watches: Record<string, WatchFn>, history?: number) {
  const errs = errorLog();
  const effects = Object.fromEntries(
    Object.entries(watches).map(([name, watch]) => [name, effect({ inputs: [items, counter], watch })]),
  );
  const db = createDb({
    features: { f: feature({ tables: { items, counter }, ops: { exec, bump, mark }, effects }) },
    onError: errs.onError,
    introspect: history === undefined ? true : { history },
  });
  const write = (fn: (tx: Transaction) => unknown) => db.run(exec, fn);
  const tasks = () => db.read(sys.tasks.all());
  const effectRow = (name: string) => db.read(sys.effects.get(`f.${name}`));
  return { db, log: errs.log, write, tasks, effectRow };
}

function deferred() {
  let resolve!: () => void;
  const promise = new Promise<void>((r) => (resolve = r));
  return { promise, resolve };
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(1000);
});
afterEach(() => {
  vi.useRealTimers();
});

describe("task lifecycle", () => {
  it("an aborted task's run throws the abort error, ends aborted silently, and the op is not run", async () => {
    const gates: ReturnType<typeof deferred>[] = [];
    const ignoreAbort = { value: false };
    const { write, tasks, log, db } = setup({
      e: (q, task) =>
        q.each(items.byStatus.statusEq("on"), (row) =>
          task(
            async (ctx: TaskContext) => {
              const gate = deferred();
              gates.push(gate);
              await gate.promise;
              ctx.run(mark, row.id, { ignoreAbort: ignoreAbort.value });
            },
            { label: "do work" },
          ),
        ),
    });
    write((tx) => tx.insert(items, { id: 1, status: "on" }));
    await settle();
    write((tx) => tx.update(items, 1, { status: "off" }));
    await settle();
    gates[0]!.resolve();
    await settle();
    expect(db.read(counter.get("mark 1"))).toBeUndefined();
    expect(log).toEqual([]);
    expect(tasks()).toMatchObject([
      {
        id: 1,
        effect: "f.e",
        path: "f.e/1",
        label: "do work",
        status: "aborted",
        abortReason: "scopeDisposed",
      },
    ]);

    ignoreAbort.value = true;
    write((tx) => tx.insert(items, { id: 2, status: "on" }));
    await settle();
    write((tx) => tx.delete(items, 2));
    await settle();
    gates[1]!.resolve();
    await settle();
    expect(db.read(counter.get("mark 2"))).toBeDefined();
    expect(tasks()[1]).toMatchObject({ status: "done", abortReason: "scopeDisposed" });
  });

  it("the abort error has the name AbortError", async () => {
    let error: unknown;
    const gate = deferred();
    const { write } = setup({
      e: (q, task) =>
        q.each(items.all(), () =>
          task(async (ctx) => {
            await gate.promise;
            try {
              ctx.run(mark, 1);
            } catch (e) {
              error = e;
            }
          }),
        ),
    });
    write((tx) => tx.insert(items, { id: 1 }));
    await settle();
    write((tx) => tx.delete(items, 1));
    await settle();
    gate.resolve();
    await settle();
    expect(error).toMatchObject({ name: "AbortError", message: "tarnlet: the task was aborted." });
  });

  it("a re-run child aborts its task with restarted even when it registers none; counters follow", async () => {
    const gates: ReturnType<typeof deferred>[] = [];
    const { write, tasks, effectRow } = setup({
      e: (q, task) =>
        q.each(items.all(), (row) => {
          if (row.n !== 3)
            task(() => {
              const g = deferred();
              gates.push(g);
              return g.promise;
            });
        }),
    });
    write((tx) => tx.insert(items, { id: "r", n: 1 }));
    await settle();
    write((tx) => tx.update(items, "r", { n: 2 }));
    await settle();
    expect(effectRow("e")).toMatchObject({ started: 2, running: 2, done: 0 });
    gates[0]!.resolve();
    await settle();
    expect(effectRow("e")).toMatchObject({ started: 2, running: 1, done: 1 });
    write((tx) => tx.update(items, "r", { n: 3 }));
    await settle();
    expect(tasks()).toMatchObject([
      { id: 1, status: "done", abortReason: "restarted", restartOf: null, endedAt: 1000 },
      { id: 2, status: "running", abortReason: "restarted", restartOf: 1, endedAt: null },
    ]);
  });

  it("settled waits for the work of every task, one aborted while it runs included", async () => {
    const gates = [deferred(), deferred()];
    const { write, db } = setup({
      e: (q, task) =>
        q.each(items.byStatus.statusEq("on"), (row) =>
          task(async () => {
            await gates[row.id as number]!.promise;
          }),
        ),
    });
    write((tx) => {
      tx.insert(items, { id: 0, status: "on" });
      tx.insert(items, { id: 1, status: "on" });
    });
    await settle();
    write((tx) => tx.update(items, 0, { status: "off" }));
    let settled = false;
    void db.settled().then(() => (settled = true));
    for (const gate of gates) {
      await settle();
      expect(settled).toBe(false);
      gate.resolve();
    }
    await settle();
    expect(settled).toBe(true);
  });

  it("a task that throws synchronously fails and is reported with its path", async () => {
    const { write, tasks, log, effectRow } = setup({
      e: (q, task) =>
        q.each(items.all(), () =>
          task(() => {
            throw new Error("sync failure");
          }),
        ),
    });
    write((tx) => tx.insert(items, { id: "x" }));
    await settle();
    expect(log).toEqual(["f.e/x: sync failure"]);
    expect(tasks()[0]).toMatchObject({ status: "failed", error: new Error("sync failure") });
    expect(effectRow("e")).toMatchObject({ running: 0, failed: 1 });
  });

  it("a task whose scope is disposed in the same flush never starts and leaves no row", async () => {
    const started: unknown[] = [];
    const count = { init: () => 0, add: (a: number) => a + 1, remove: (a: number) => a - 1 };
    const { write, tasks } = setup({
      e: (q, task) => {
        if (q.reduce(items.all(), count) < 2) {
          q.each(items.all(), (row) => task(() => void started.push(row.id)));
        }
      },
    });
    write((tx) => tx.insert(items, { id: "a" }));
    await settle();
    write((tx) => tx.insert(items, { id: "b" }));
    await settle();
    expect(started).toEqual(["a"]);
    expect(tasks().map((t) => t.path)).toEqual(["f.e/a"]);
  });

  it("gives the task a read-only view and records notes while it runs", async () => {
    let ctxDb: unknown;
    const gate = deferred();
    const { write, tasks } = setup({
      e: (q, task) =>
        q.each(items.all(), () =>
          task(async (ctx) => {
            ctxDb = ctx.db;
            ctx.note("first");
            ctx.note("second");
            await gate.promise;
          }),
        ),
    });
    write((tx) => tx.insert(items, { id: 1 }));
    await settle();
    expect(Object.keys(ctxDb as object)).toEqual(["read"]);
    expect(tasks()[0]).toMatchObject({ note: "second", status: "running" });
  });

  it("dispose aborts running tasks", async () => {
    let signal: AbortSignal | undefined;
    const { write, db } = setup({
      e: (q, task) => q.each(items.all(), () => task((ctx) => void (signal = ctx.signal))),
    });
    write((tx) => tx.insert(items, { id: 1 }));
    await settle();
    expect(signal?.aborted).toBe(false);
    db.dispose();
    expect(signal?.aborted).toBe(true);
  });
});

describe("runaway guard", () => {
  it("disables an effect whose tasks synchronously re-trigger it, on the 101st chained flush", async () => {
    let starts = 0;
    let signal: AbortSignal | undefined;
    const { db, write, log, effectRow, tasks } = setup({
      loop: (q, task) =>
        q.with(counter.get("c"), () =>
          task((ctx) => {
            starts++;
            signal = ctx.signal;
            ctx.run(bump);
          }),
        ),
    });
    write((tx) => tx.insert(items, { id: "kick" }));
    await settle();
    expect(starts).toBe(100);
    expect(log).toEqual([
      "f.loop: tarnlet: f.loop restarted its tasks in more than 100 consecutive flushes and has been disabled.",
    ]);
    expect(effectRow("loop")).toMatchObject({ state: "disabled", started: 100 });
    expect(signal?.aborted).toBe(true);
    expect(tasks().at(-1)).toMatchObject({ id: 100, status: "done", abortReason: null, restartOf: 99 });
    db.run(bump);
    await settle();
    expect(starts).toBe(100);
  });

  it("lets tasks that re-trigger after a pause restart without limit", async () => {
    let starts = 0;
    const { write, log, effectRow } = setup(
      {
        loop: (q, task) =>
          q.with(counter.get("c"), (row) =>
            task(async (ctx) => {
              starts++;
              await null;
              if ((row?.n ?? 0) < 150) ctx.run(bump);
            }),
          ),
      },
      5,
    );
    write((tx) => tx.insert(items, { id: "kick" }));
    await settle();
    expect(starts).toBe(151);
    expect(log).toEqual([]);
    expect(effectRow("loop")).toMatchObject({ state: "active", started: 151, done: 151, running: 0 });
  });
});

describe("introspection", () => {
  it("describes tables and effects at registration", async () => {
    const { db } = setup({ e: () => undefined });
    expect(db.read(sys.tables.all())).toEqual([
      { name: "f.counter", kind: "table", key: "id", indexes: {}, table: counter },
      { name: "f.items", kind: "table", key: "id", indexes: { byStatus: ["status"] }, table: items },
    ]);
    expect(db.read(sys.effects.all())).toEqual([
      {
        name: "f.e",
        inputs: ["f.items", "f.counter"],
        state: "active",
        running: 0,
        started: 0,
        done: 0,
        failed: 0,
        aborted: 0,
      },
    ]);
    expect(db.read(sys.tables.byKind.kindEq("table"))).toHaveLength(2);
  });

  it("keeps the last 20 finished tasks per effect and never deletes running ones", async () => {
    const gate = deferred();
    const { write, db } = setup({
      quick: (q, task) => q.each(items.byStatus.statusEq("quick"), () => task(() => {})),
      slow: (q, task) => q.each(items.byStatus.statusEq("slow"), () => task(() => gate.promise)),
    });
    write((tx) => {
      for (let i = 0; i < 3; i++) tx.insert(items, { id: `s${i}`, status: "slow" });
      for (let i = 1; i <= 21; i++) tx.insert(items, { id: i, status: "quick" });
    });
    await settle();
    const quick = db.read(sys.tasks.byEffect.effectEq("f.quick"));
    expect(quick).toHaveLength(20);
    expect(quick.map((t) => t.path)).not.toContain("f.quick/1");
    expect(quick.map((t) => t.path)).toContain("f.quick/21");
    expect(db.read(sys.tasks.byEffect.effectEq("f.slow").statusEq("running"))).toHaveLength(3);
    gate.resolve();
    await settle();
    expect(db.read(sys.tasks.byStatus.statusEq("done"))).toHaveLength(23);
  });
});
