// @vitest-environment happy-dom
import { act, type ReactNode, useState } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, describe, expect, it } from "vitest";
import {
  createDb,
  type Db,
  feature,
  op,
  type Query,
  type Row,
  type StandardSchemaV1,
  table,
  type Transaction,
} from "../../tarnlet";
import { DbProvider, useDb, useOp, useQuery } from "../index";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

interface Item extends Row {
  id: string;
  status: string;
  n: number;
}

const anyRow: StandardSchemaV1<Item, Item> = {
  "~standard": { version: 1, vendor: "test", validate: (value: unknown) => ({ value: value as Item }) },
};
const items = table(anyRow, { key: "id", indexes: { byStatus: ["status"] } });
const put = op((tx: Transaction, row: Item) => tx.upsert(items, row));
const fail = op((_tx: Transaction, message: string) => {
  throw new Error(message);
});

/** A real database whose subscriptions are counted. */
function countingDb(rows: Item[] = []): { db: Db; subscriptions: string[]; real: Db } {
  const real = createDb({ features: { f: feature({ tables: { items }, ops: { put, fail } }) } });
  for (const r of rows) real.run(put, r);
  const subscriptions: string[] = [];
  const db: Db = {
    ops: real.ops,
    read: (q) => real.read(q),
    subscribe: (q, cb) => {
      subscriptions.push("subscribe");
      const off = real.subscribe(q, cb);
      return () => {
        subscriptions.push("unsubscribe");
        off();
      };
    },
    run: (o, ...args) => real.run(o, ...args),
    dispose: () => real.dispose(),
    settled: () => real.settled(),
  };
  return { db, subscriptions, real };
}

const roots: { unmount(): void }[] = [];
afterEach(() => {
  for (const r of roots.splice(0)) act(() => r.unmount());
});

async function render(node: ReactNode) {
  const root = createRoot(document.createElement("div"));
  roots.push(root);
  await act(async () => root.render(node));
  return root;
}

/** Runs the work and lets the database's flush (one microtask later) reach the components. */
async function commit(work: () => void): Promise<void> {
  await act(async () => {
    work();
    for (let i = 0; i < 5; i++) await Promise.resolve();
  });
}

describe("useDb, useQuery and useOp outside a provider", () => {
  it.each([
    { hook: "useDb", use: () => useDb() },
    { hook: "useQuery", use: () => useQuery(items.all()) },
    { hook: "useOp", use: () => useOp(put) },
  ])("$hook fails with the provider error", async ({ use }) => {
    function Probe() {
      use();
      return null;
    }
    await expect(render(<Probe />)).rejects.toThrow("tarnlet: useDb must be used within a <DbProvider>.");
  });

  it("useQuery refuses what is no query handle", async () => {
    function Probe() {
      useQuery({ kind: "query" } as Query<unknown>);
      return null;
    }
    const rendering = render(
      <DbProvider db={countingDb().db}>
        <Probe />
      </DbProvider>,
    );
    await expect(rendering).rejects.toThrow(new TypeError("tarnlet: expected a query."));
  });
});

describe("useQuery", () => {
  it("subscribes once for an inline query while its key stays, and again for a new key", async () => {
    const { db, subscriptions } = countingDb([
      { id: "a", status: "open", n: 1 },
      { id: "b", status: "done", n: 2 },
    ]);
    let setStatus!: (s: string) => void;
    let setTick!: (n: number) => void;
    const shown: string[][] = [];
    function List() {
      const [status, s] = useState("open");
      const [, t] = useState(0);
      setStatus = s;
      setTick = t;
      const rows = useQuery(items.byStatus.statusEq(status));
      shown.push(rows.map((r) => r.id));
      return null;
    }
    await render(
      <DbProvider db={db}>
        <List />
      </DbProvider>,
    );
    for (let i = 1; i <= 3; i++) await act(async () => setTick(i));
    expect(subscriptions).toEqual(["subscribe"]);
    await act(async () => setStatus("done"));
    expect(subscriptions).toEqual(["subscribe", "unsubscribe", "subscribe"]);
    expect(shown.at(-1)).toEqual(["b"]);
  });

  it("shares one result between two components, each rendering once per flush that changes it", async () => {
    const { db } = countingDb([
      { id: "a", status: "open", n: 1 },
      { id: "z", status: "done", n: 9 },
    ]);
    const renders = { left: 0, right: 0, row: 0 };
    const seen: { left?: readonly Item[]; right?: readonly Item[] } = {};
    function Open({ side }: { side: "left" | "right" }) {
      renders[side]++;
      seen[side] = useQuery(items.byStatus.statusEq("open"));
      return null;
    }
    function RowA() {
      renders.row++;
      useQuery(items.get("a"));
      return null;
    }
    await render(
      <DbProvider db={db}>
        <Open side="left" />
        <Open side="right" />
        <RowA />
      </DbProvider>,
    );
    const start = { ...renders };

    // Two writes in one flush: one render each.
    await commit(() => {
      db.run(put, { id: "b", status: "open", n: 2 });
      db.run(put, { id: "c", status: "open", n: 3 });
    });
    expect(seen.left!.map((r) => r.id)).toEqual(["a", "b", "c"]);
    expect(seen.left).toBe(seen.right);
    expect(renders).toEqual({ left: start.left + 1, right: start.right + 1, row: start.row });

    // Another row of the table, outside both queries: nobody renders.
    await commit(() => db.run(put, { id: "z", status: "done", n: 10 }));
    expect(renders).toEqual({ left: start.left + 1, right: start.right + 1, row: start.row });

    // The same fields written again still make a new row object, which its viewers show.
    await commit(() => db.run(put, { id: "a", status: "open", n: 1 }));
    expect(renders).toEqual({ left: start.left + 2, right: start.right + 2, row: start.row + 1 });
  });
});

describe("useOp", () => {
  it("gives one stable function per database and op that runs the op; its errors reach the caller", async () => {
    const { db, real } = countingDb();
    const fns: unknown[] = [];
    let rerender!: (n: number) => void;
    let runPut!: (row: Item) => unknown;
    let runFail!: (message: string) => unknown;
    function Buttons() {
      const [, r] = useState(0);
      rerender = r;
      runPut = useOp(put);
      runFail = useOp(fail);
      fns.push(runPut);
      return null;
    }
    await render(
      <DbProvider db={db}>
        <Buttons />
      </DbProvider>,
    );
    await act(async () => rerender(1));
    expect(fns).toHaveLength(2);
    expect(fns[0]).toBe(fns[1]);
    expect(runPut({ id: "k", status: "open", n: 5 })).toBe("k");
    expect(real.read(items.get("k"))).toMatchObject({ n: 5 });
    expect(() => runFail("refused")).toThrow("refused");
  });
});
