import { describe, expect, it } from "vitest";
import {
  compareValues,
  createDb,
  feature,
  op,
  OrderedIndex,
  queryKey,
  table,
  type Transaction,
} from "../index";
import { schema, type Item } from "./fixtures";

const items = table(schema<Item>(), {
  key: "id",
  indexes: { byStatus: ["status"], byStatusN: ["status", "n"] },
});

function dbWith(rows: Item[]) {
  const load = op((tx: Transaction, rs: Item[]) => {
    for (const r of rs) tx.insert(items, r);
  });
  const db = createDb({ features: { f: feature({ tables: { items }, ops: { load } }) } });
  db.run(load, rows);
  return db;
}

const ids = (rows: readonly Item[]) => rows.map((r) => r.id);

describe("compareValues", () => {
  it.each([
    [undefined, null, 0],
    [null, false, -1],
    [false, true, -1],
    [true, -5, -1],
    [1, "1", -1],
    [2, 10, -1],
    ["10", "2", -1],
    ["a", "b", -1],
    ["b", "bz", -1],
    ["Z", "a", -1],
    ["x", {}, -1],
    [1n, 2n, -1],
    [Symbol("a"), Object.create(null), 0],
    [NaN, 3, 0],
    [0, -0, 0],
  ])("%s vs %s", (a, b, expected) => {
    expect(Math.sign(compareValues(a, b))).toBe(expected);
    expect(Math.sign(compareValues(b, a))).toBe(-expected || 0);
  });
});

describe("query keys", () => {
  it.each([
    ["get 1 vs get '1'", () => items.get(1), () => items.get("1"), false],
    ["get same key twice", () => items.get("a"), () => items.get("a"), true],
    ["+0 vs -0", () => items.get(0), () => items.get(-0), true],
    [
      "absent vs null prefix",
      () => items.byStatus.statusEq(undefined),
      () => items.byStatus.statusEq(null),
      false,
    ],
    ["all vs $pk get", () => items.all(), () => items.get(undefined), false],
    ["range vs eq", () => items.byStatus.statusGte("a"), () => items.byStatus.statusEq("a"), false],
    [
      "same range built twice",
      () => items.byStatus.statusGte("a").statusLt("m"),
      () => items.byStatus.statusGte("a").statusLt("m"),
      true,
    ],
    ["NaN vs Infinity", () => items.get(NaN), () => items.get(Infinity), false],
    ["big integer vs number", () => items.get(10n), () => items.get(10), false],
  ])("%s", (_name, a, b, same) => {
    expect(queryKey(a()) === queryKey(b())).toBe(same);
  });
});

describe("builders", () => {
  it("carry the builders the index and range allow", () => {
    const names = (h: object) =>
      Object.keys(h)
        .filter((k) => k !== "kind")
        .sort();
    expect(names(items.byStatusN)).toEqual(["statusEq", "statusGt", "statusGte", "statusLt", "statusLte"]);
    expect(names(items.byStatusN.statusEq("a"))).toEqual(["nEq", "nGt", "nGte", "nLt", "nLte"]);
    expect(names(items.byStatusN.statusEq("a").nEq(1))).toEqual([]);
    expect(names(items.byStatus.statusGt("a"))).toEqual(["statusLt", "statusLte"]);
    expect(names(items.byStatus.statusLte("a"))).toEqual(["statusGt", "statusGte"]);
    expect(names(items.byStatus.statusGt("a").statusLt("z"))).toEqual([]);
    expect(names(items.all())).toEqual([]);
    const bare = table(schema<Item>(), { key: "id", indexes: { none: [] } });
    expect(names(bare.none)).toEqual([]);
  });
});

describe("reading tables", () => {
  const rows: Item[] = [
    { id: "e", status: "c" },
    { id: "d", status: "b" },
    { id: "c", status: "bz" },
    { id: "b", status: "d" },
    { id: "a", status: "b" },
    { id: "n1", status: null },
    { id: "n2" },
    { id: 1, status: 1 },
    { id: "1", status: "1" },
  ];
  const db = dbWith(rows);

  it.each([
    ["all in key order", items.all(), [1, "1", "a", "b", "c", "d", "e", "n1", "n2"]],
    ["index order, ties by key", items.byStatus, ["n1", "n2", 1, "1", "a", "d", "c", "e", "b"]],
    ["eq null matches null and absent", items.byStatus.statusEq(null), ["n1", "n2"]],
    ["eq 1 is not eq '1'", items.byStatus.statusEq(1), [1]],
    ["from b up to d exclusive", items.byStatus.statusGte("b").statusLt("d"), ["a", "d", "c", "e"]],
    ["lower bound above upper bound", items.byStatus.statusGt("m").statusLt("c"), []],
    ["exclusive lower bound", items.byStatus.statusGt("b"), ["c", "e", "b"]],
    ["upper bound only (null sorts first)", items.byStatus.statusLte(1), ["n1", "n2", 1]],
  ])("%s", (_name, query, expected) => {
    expect(ids(db.read(query))).toEqual(expected);
  });

  it("get finds a row by its exact key", () => {
    expect(db.read(items.get(1))?.status).toBe(1);
    expect(db.read(items.get("1"))?.status).toBe("1");
    expect(db.read(items.get("missing"))).toBeUndefined();
  });

  it("an empty table reads as an empty list", () => {
    expect(dbWith([]).read(items.all())).toEqual([]);
  });

  it("a two-column prefix with a range scans only its slice", () => {
    const d = dbWith([
      { id: 1, status: "a", n: 5 },
      { id: 2, status: "a", n: 1 },
      { id: 3, status: "b", n: 2 },
      { id: 4, status: "a", n: 3 },
      { id: 5, status: "a" },
    ]);
    expect(ids(d.read(items.byStatusN.statusEq("a").nGte(2)))).toEqual([4, 1]);
    expect(ids(d.read(items.byStatusN.statusEq("a").nLt(4)))).toEqual([5, 2, 4]);
    expect(ids(d.read(items.byStatusN.statusEq("a").nEq(undefined)))).toEqual([5]);
  });
});

describe("OrderedIndex", () => {
  it("removes only the entry whose tuple is equal", () => {
    const ix = new OrderedIndex(["s"], "id");
    const a = { id: 1, s: "x" };
    ix.insert(a);
    ix.insert({ id: 2, s: "x" });
    ix.remove({ id: 3, s: "x" });
    expect(ix.size).toBe(2);
    ix.remove(a);
    expect(ix.size).toBe(1);
  });
});

describe("definition errors", () => {
  it.each([
    [
      "no schema",
      () => table({} as never, { key: "id" }),
      TypeError,
      "tarnlet: table() expects a Standard Schema.",
    ],
    [
      "no key",
      () => table(schema(), {} as never),
      TypeError,
      "tarnlet: table() expects a `key` option naming the primary key.",
    ],
    [
      "index named get",
      () => table(schema<Item>(), { key: "id", indexes: { get: ["x"] } }),
      Error,
      'tarnlet: "get" is reserved and cannot name an index.',
    ],
    [
      "index named $pk",
      () => table(schema<Item>(), { key: "id", indexes: { $pk: ["x"] } }),
      Error,
      'tarnlet: "$pk" is reserved and cannot name an index.',
    ],
    ["read of a non-handle", () => createDb().read({} as never), TypeError, "tarnlet: expected a query."],
    ["op of a non-function", () => op(5 as never), TypeError, "tarnlet: op() expects a function."],
    [
      "feature that is no handle",
      () => createDb({ features: { x: {} as never } }),
      TypeError,
      "tarnlet: expected a feature.",
    ],
    ["run of a non-handle", () => createDb().run({} as never), TypeError, "tarnlet: expected a op."],
  ])("%s", (_name, fn, type, message) => {
    expect(fn).toThrow(type);
    expect(fn).toThrow(message);
  });

  it("accepts an index whose name merely contains a reserved word", () => {
    const t = table(schema<Item>(), { key: "id", indexes: { getters: ["status"] } });
    expect(t.getters.kind).toBe("query");
  });
});
