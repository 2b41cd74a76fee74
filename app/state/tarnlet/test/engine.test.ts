import { afterEach, describe, expect, it, vi } from "vitest";
import {
  createDb,
  effect,
  feature,
  op,
  sys,
  table,
  type Row,
  type StandardSchemaV1,
  type Transaction,
} from "../index";
import { errorLog, exec, items, schema, settle, type Item } from "./fixtures";

const other = table(schema<Item>(), { key: "id" });
const unregistered = table(schema<Item>(), { key: "id" });

const put = op((tx: Transaction, row: Item) => tx.upsert(items, row));
const patch = op((tx: Transaction, a: { id: unknown; p: unknown }) => tx.update(items, a.id, a.p as never));
const remove = op((tx: Transaction, id: unknown) => tx.delete(items, id));

function makeDb(options: Parameters<typeof createDb>[0] = {}) {
  const errs = errorLog();
  const db = createDb({
    features: { f: feature({ tables: { items, other }, ops: { put, patch, remove, exec } }) },
    onError: errs.onError,
    ...options,
  });
  return { db, log: errs.log, exec: (fn: (tx: Transaction) => unknown) => db.run(exec, fn) };
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("transaction errors", () => {
  const { db, exec } = makeDb();
  db.run(put, { id: "a", status: "x" });
  let kept: Transaction | undefined;
  exec((tx) => (kept = tx));

  it.each<[string, (tx: Transaction) => unknown, string, ErrorConstructor?]>([
    [
      "insert of an existing key",
      (tx) => tx.insert(items, { id: "a" }),
      'tarnlet: f.items: a row with key "a" already exists.',
    ],
    [
      "update of a missing number key",
      (tx) => tx.update(items, 7, {}),
      "tarnlet: f.items: no row with key 7 to update.",
    ],
    [
      "update changing the key",
      (tx) => tx.update(items, "a", { id: "b" }),
      'tarnlet: f.items: an update cannot change the key "id".',
    ],
    [
      "function patch changing the key",
      (tx) => tx.update(items, "a", () => ({ id: 1 })),
      'tarnlet: f.items: an update cannot change the key "id".',
    ],
    [
      "delete of a missing key",
      (tx) => tx.delete(items, "zz"),
      'tarnlet: f.items: no row with key "zz" to delete.',
    ],
    [
      "row without key",
      (tx) => tx.insert(items, { status: 1 }),
      'tarnlet: f.items: the row is missing its key "id".',
    ],
    [
      "row that is no record",
      (tx) => tx.upsert(items, 5 as never),
      "tarnlet: f.items: a row must be an object.",
      TypeError,
    ],
    [
      "write of an unregistered table",
      (tx) => tx.insert(unregistered, { id: 1 }),
      "tarnlet: this table is not registered with the db.",
    ],
    [
      "read of an unregistered table",
      (tx) => tx.read(unregistered.all()),
      "tarnlet: this table is not registered with the db.",
    ],
    [
      "write of a system table",
      (tx) => tx.delete(sys.tasks, 1),
      "tarnlet: sys.tasks is a system table, which only the db writes.",
    ],
    [
      "read of a system table",
      (tx) => tx.read(sys.effects.all()),
      "tarnlet: reading sys.effects requires createDb({ introspect: true }).",
    ],
    [
      "run of an unregistered op",
      (tx) => tx.run(op(() => 1)),
      "tarnlet: this op is not registered with the db.",
    ],
    [
      "db.run inside an op",
      () => db.run(put, { id: "q" }),
      "tarnlet: use tx.run to call an op from inside another op.",
    ],
    [
      "op returning a promise",
      (tx) => tx.run(op(() => Promise.reject(new Error("x")))),
      "tarnlet: this op is not registered with the db.",
    ],
  ])("%s", (_name, body, message, type = Error) => {
    let thrown: unknown;
    try {
      exec(body);
    } catch (e) {
      thrown = e;
    }
    expect(thrown).toBeInstanceOf(type);
    expect((thrown as Error).message).toBe(message);
    expect(db.read(items.all()).map((r) => r.id)).toEqual(["a"]);
  });

  it("a kept transaction refuses every later use", () => {
    for (const use of [
      () => kept!.read(items.all()),
      () => kept!.insert(items, { id: "k" }),
      () => kept!.update(items, "a", {}),
      () => kept!.run(put, { id: "k" }),
    ]) {
      expect(use).toThrow("tarnlet: this transaction has already finished.");
    }
  });

  it("an op that returns a promise is rolled back", () => {
    const asyncOp = op((tx: Transaction) => {
      tx.insert(items, { id: "p" });
      return Promise.reject(new Error("late"));
    });
    const d = createDb({ features: { g: feature({ tables: { items }, ops: { asyncOp } }) } });
    expect(() => d.run(asyncOp)).toThrow(
      "tarnlet: op g.asyncOp returned a promise; ops must be synchronous.",
    );
    expect(d.read(items.all())).toEqual([]);
  });
});

describe("writes", () => {
  it("insert then delete commits nothing; insert after delete works; a second insert fails", async () => {
    const { db, exec } = makeDb();
    const calls: unknown[] = [];
    db.subscribe(items.all(), (r) => calls.push(r));
    exec((tx) => {
      tx.insert(items, { id: 1 });
      tx.delete(items, 1);
    });
    exec(() => undefined);
    await settle();
    expect(calls).toHaveLength(1);
    db.run(put, { id: 2, status: "old" });
    exec((tx) => {
      tx.delete(items, 2);
      tx.insert(items, { id: 2, status: "new" });
      expect(() => tx.insert(items, { id: 2 })).toThrow("tarnlet: f.items: a row with key 2 already exists.");
    });
    expect(db.read(items.get(2))?.status).toBe("new");
  });

  it("a caught nested failure loses only the nested op's writes", () => {
    const { db } = makeDb();
    const failing = op((tx: Transaction) => {
      tx.insert(items, { id: "inner" });
      tx.update(items, "before", { status: "inner" });
      throw new Error("inner failed");
    });
    const d2 = createDb({ features: { f: feature({ tables: { items }, ops: { failing, exec } }) } });
    d2.run(exec, (tx: Transaction) => {
      tx.insert(items, { id: "before", status: "outer" });
      expect(() => tx.run(failing)).toThrow("inner failed");
      tx.insert(items, { id: "after" });
    });
    expect(d2.read(items.all())).toEqual([{ id: "after" }, { id: "before", status: "outer" }]);
    expect(db.read(items.all())).toEqual([]);
  });

  it("update merges the patch; null, absent and function patches; a patch repeating the key", () => {
    const { db, exec } = makeDb();
    db.run(put, { id: 1, status: "a", n: 1 });
    const before = db.read(items.get(1));
    exec((tx) => tx.update(items, 1, { n: 2, id: 1 }));
    exec((tx) => tx.update(items, 1, (r: Item) => ({ status: `${String(r.status)}b` })));
    exec((tx) => tx.update(items, 1, null));
    const after = db.read(items.get(1));
    expect(after).toEqual({ id: 1, status: "ab", n: 2 });
    expect(after).not.toBe(before);
  });

  it("generates a missing key, keeps a null key, and returns keys", () => {
    let n = 0;
    const gen = table(schema<Item>(), { key: "id", generate: () => `g${++n}` });
    const add = op((tx: Transaction, row: Partial<Item>) => tx.insert(gen, row));
    const db = createDb({ features: { f: feature({ tables: { gen }, ops: { add } }) } });
    expect(db.ops.f.add({ status: 1 })).toBe("g1");
    expect(db.ops.f.add({ id: null })).toBe(null);
    expect(db.read(gen.all()).map((r) => r.id)).toEqual([null, "g1"]);
  });

  it("the transaction's read lists committed rows first, then its own in write order", () => {
    const { db, exec } = makeDb();
    db.run(put, { id: "b", status: "s" });
    db.run(put, { id: "d", status: "s" });
    exec((tx) => {
      tx.insert(items, { id: "c", status: "s" });
      tx.insert(items, { id: "a", status: "s" });
      tx.update(items, "d", { n: 1 });
      tx.insert(items, { id: "z", status: "other" });
      expect(tx.read(items.byStatus.statusEq("s")).map((r) => r.id)).toEqual(["b", "c", "a", "d"]);
      expect(tx.read(items.get("a"))?.id).toBe("a");
      expect(db.read(items.all()).map((r) => r.id)).toEqual(["b", "d"]);
      expect(tx.read(other.all())).toEqual([]);
    });
  });
});

describe("validation and freezing", () => {
  const checked = (validate: (v: unknown) => unknown) =>
    table({ "~standard": { version: 1, vendor: "t", validate } } as StandardSchemaV1<Row>, { key: "id" });

  it.each<[string, (v: unknown) => unknown, string]>([
    [
      "issues, path first",
      () => ({
        issues: [
          { message: "too short", path: ["name"] },
          { message: "bad", path: [{ key: "a" }, 0] },
          { message: "whole row" },
        ],
      }),
      "tarnlet: invalid row for f.t: name: too short; a.0: bad; whole row",
    ],
    ["an empty issue list", () => ({ issues: [] }), "tarnlet: invalid row for f.t: "],
    [
      "a throwing schema",
      () => {
        throw new Error("boom");
      },
      "tarnlet: f.t: the schema failed to validate synchronously.",
    ],
    [
      "an async schema",
      () => Promise.resolve({ value: 1 }),
      "tarnlet: f.t has an async schema; ops are synchronous, so it cannot be used.",
    ],
    [
      "a transforming schema",
      (v) => ({ value: { ...(v as object), extra: 1 } }),
      "tarnlet: f.t: the schema's output differs from its input. Schemas only validate, so defaults and transforms are not supported.",
    ],
  ])("%s", (_name, validate, message) => {
    const t = checked(validate);
    const add = op((tx: Transaction) => tx.insert(t, { id: 1 }));
    const db = createDb({ features: { f: feature({ tables: { t }, ops: { add } }) } });
    expect(() => db.run(add)).toThrow(message);
    expect(
      createDb({ validate: false, features: { f: feature({ tables: { t }, ops: { add } }) } }).run(add),
    ).toBe(1);
  });

  it("a throwing schema's error is the cause", () => {
    const boom = new Error("boom");
    const t = checked(() => {
      throw boom;
    });
    const add = op((tx: Transaction) => tx.insert(t, { id: 1 }));
    const db = createDb({ features: { f: feature({ tables: { t }, ops: { add } }) } });
    expect(() => db.run(add)).toThrow(expect.objectContaining({ cause: boom }));
  });

  it("accepts a deeply equal copy as the schema's output", () => {
    const t = checked((v) => ({ value: structuredClone(v) }));
    const add = op((tx: Transaction) => tx.insert(t, { id: 1, when: new Date(5), list: [1, { a: NaN }] }));
    expect(createDb({ features: { f: feature({ tables: { t }, ops: { add } }) } }).run(add)).toBe(1);
  });

  it("freezes the top level of stored rows only, and only when asked", () => {
    const { db } = makeDb();
    db.run(put, { id: 1, status: "a", tags: ["x"] } as Item);
    const row = db.read(items.get(1)) as Item & { tags: string[] };
    expect(Object.isFrozen(row)).toBe(true);
    expect(() => ((row as { status: unknown }).status = "b")).toThrow(TypeError);
    row.tags.push("y");
    expect(row.tags).toEqual(["x", "y"]);
    const loose = makeDb({ freeze: false }).db;
    loose.run(put, { id: 1 });
    expect(Object.isFrozen(loose.read(items.get(1)))).toBe(false);
  });
});

describe("registration", () => {
  const watchAll = (inputs: object[]) => effect({ inputs, watch: () => undefined });
  it.each<[string, () => unknown, string]>([
    [
      "a table shared by two features",
      () =>
        createDb({
          features: { a: feature({ tables: { items } }), b: feature({ tables: { again: items } }) },
        }),
      "tarnlet: b.again is already registered under another name.",
    ],
    [
      "an op registered twice",
      () => createDb({ features: { a: feature({ ops: { put, put2: put } }) } }),
      "tarnlet: a.put2 is already registered under another name.",
    ],
    [
      "a system table in a feature",
      () => createDb({ features: { a: feature({ tables: { t: sys.tasks } }) } }),
      "tarnlet: sys.tasks is a system table and cannot be registered as a.t.",
    ],
    [
      "an unregistered input",
      () => createDb({ features: { a: feature({ effects: { e: watchAll([unregistered]) } }) } }),
      "tarnlet: a.e has an input that is not registered with the db.",
    ],
    [
      "a system input without introspection",
      () => createDb({ features: { a: feature({ effects: { e: watchAll([sys.tasks]) } }) } }),
      "tarnlet: a.e reads sys.tasks, which requires createDb({ introspect: true }).",
    ],
    [
      "a system input with introspection",
      () =>
        createDb({ introspect: true, features: { a: feature({ effects: { e: watchAll([sys.effects]) } }) } }),
      "tarnlet: a.e cannot watch the system table sys.effects.",
    ],
  ])("refuses %s", (_name, fn, message) => {
    expect(fn).toThrow(message);
  });

  it("refuses an effect input that is no handle", () => {
    expect(() => effect({ inputs: [{}], watch: () => undefined })).toThrow(
      new TypeError("tarnlet: expected a table or aggregate as input."),
    );
  });
});

describe("flush", () => {
  it("three ops in one stretch give one call with the final result; identical rows give none", async () => {
    const { db } = makeDb();
    db.run(put, { id: "other", status: "y" });
    const seen: unknown[][] = [];
    const untouched: unknown[] = [];
    db.subscribe(items.byStatus.statusEq("x"), (r) => seen.push(r.map((i) => i.n)));
    db.subscribe(items.byStatus.statusEq("y"), (r) => untouched.push(r));
    db.run(put, { id: 1, status: "x", n: 1 });
    db.run(put, { id: 1, status: "x", n: 2 });
    db.run(put, { id: 2, status: "x", n: 3 });
    expect(seen).toEqual([[]]);
    await settle();
    expect(seen).toEqual([[], [2, 3]]);
    expect(untouched).toHaveLength(1);
    // a row that comes and goes between two flushes leaves the identical rows: nobody is called
    db.run(put, { id: 3, status: "x" });
    db.run(remove, 3);
    await settle();
    expect(seen).toHaveLength(2);
  });

  it("an empty patch gives a new row and a new list to its subscribers", async () => {
    const { db } = makeDb();
    db.run(put, { id: 1 });
    const seen: unknown[] = [];
    db.subscribe(items.all(), (r) => seen.push(r));
    db.run(patch, { id: 1, p: {} });
    await settle();
    expect(seen).toHaveLength(2);
    expect(seen[1]).not.toBe(seen[0]);
    expect(seen[1]).toEqual(seen[0]);
  });

  it("skips a listener unsubscribed by another listener of the same query", async () => {
    const { db } = makeDb();
    const calls: string[] = [];
    let stopB = () => {};
    db.subscribe(items.all(), () => {
      calls.push("a");
      stopB();
    });
    stopB = db.subscribe(items.all(), () => calls.push("b"));
    expect(calls).toEqual(["a", "b"]);
    db.run(put, { id: 1 });
    await settle();
    expect(calls).toEqual(["a", "b", "a"]);
    stopB();
  });

  it("reports a subscriber that runs an op, and does not run it", async () => {
    const { db, log } = makeDb();
    db.subscribe(items.all(), (rows) => {
      if (rows.length > 0) db.run(put, { id: "from subscriber" });
    });
    db.run(put, { id: 1 });
    await settle();
    expect(log).toEqual([
      "f.items subscriber: tarnlet: ops cannot be called from subscribers, compute or watch functions.",
    ]);
    expect(db.read(items.get("from subscriber"))).toBeUndefined();
  });

  it("a failing subscriber does not stop the others; unsubscribing twice does nothing", async () => {
    const { db, log } = makeDb();
    const seen: number[] = [];
    db.subscribe(items.all(), () => {
      throw new Error("first");
    });
    const stop = db.subscribe(items.all(), (r) => seen.push(r.length));
    db.run(put, { id: 1 });
    await settle();
    expect(seen).toEqual([0, 1]);
    expect(log).toEqual(["f.items subscriber: first", "f.items subscriber: first"]);
    stop();
    stop();
    db.run(put, { id: 2 });
    await settle();
    expect(seen).toEqual([0, 1]);
  });

  it("delivers errors to the handler with the db, and rethrows a handler's failure with its cause", async () => {
    const thrown: unknown[] = [];
    const realQueue = queueMicrotask;
    vi.stubGlobal("queueMicrotask", (fn: () => void) =>
      realQueue(() => {
        try {
          fn();
        } catch (e) {
          thrown.push(e);
        }
      }),
    );
    const original = new Error("in subscriber");
    const infos: unknown[] = [];
    const db = createDb({
      features: { f: feature({ tables: { items }, ops: { put } }) },
      onError: (_e, info) => {
        infos.push(info);
        throw new Error("handler broke");
      },
    });
    db.subscribe(items.all(), () => {
      throw original;
    });
    await settle();
    expect(infos).toEqual([{ db, source: "f.items subscriber" }]);
    expect(thrown.map((e) => (e as Error).message)).toEqual(["handler broke"]);
    expect((thrown[0] as Error).cause).toBe(original);

    const bare = createDb({ features: { f: feature({ tables: { items } }) } });
    bare.subscribe(items.all(), () => {
      throw "plain text";
    });
    await settle();
    expect(thrown[1]).toBe("plain text");
  });
});

describe("dispose", () => {
  it("refuses reads, subscriptions and ops afterwards, and stops notifications", async () => {
    const { db } = makeDb();
    const seen: unknown[] = [];
    db.subscribe(items.all(), (r) => seen.push(r));
    db.run(put, { id: 1 });
    db.dispose();
    db.dispose();
    await settle();
    expect(seen).toHaveLength(1);
    for (const use of [
      () => db.read(items.all()),
      () => db.subscribe(items.all(), () => {}),
      () => db.run(put, { id: 2 }),
      () => db.ops.f.put({ id: 2 }),
    ]) {
      expect(use).toThrow("tarnlet: the db has been disposed.");
    }
  });
});
