import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { compareValues, createDb, effect, feature, op, table, type Query, type Transaction } from "../index";
import { schema, type Item } from "./fixtures";

// Random sequences of ops against one table; after every synchronous stretch and its flush, one
// checking function compares subscribers, index scans and effect children with their oracles.

const items = table(schema<Item>(), {
  key: "id",
  indexes: { byStatus: ["status"], byStatusN: ["status", "n"] },
});

const KEYS = [0, 1, 2, 3, "1", "2", "a"] as const;
const STATUSES = [undefined, null, "a", "b", "c", 1, "1", true] as const;
const NS = [undefined, 0, 1, 2, 1.5] as const;

interface Spec {
  index: "byStatus" | "byStatusN" | "$pk";
  cols: string[];
  prefix: unknown[];
  lo?: [unknown, boolean];
  hi?: [unknown, boolean];
}

const SPECS: Spec[] = [
  { index: "$pk", cols: ["id"], prefix: [] },
  { index: "byStatus", cols: ["status"], prefix: [] },
  ...STATUSES.map((s): Spec => ({ index: "byStatus", cols: ["status"], prefix: [s] })),
  { index: "byStatus", cols: ["status"], prefix: [], lo: ["a", true], hi: ["c", false] },
  { index: "byStatus", cols: ["status"], prefix: [], lo: [null, false] },
  { index: "byStatus", cols: ["status"], prefix: [], hi: [1, true] },
  { index: "byStatusN", cols: ["status", "n"], prefix: ["a"], lo: [1, true] },
  { index: "byStatusN", cols: ["status", "n"], prefix: ["b"] },
  { index: "byStatusN", cols: ["status", "n"], prefix: [null], hi: [2, false] },
  { index: "byStatusN", cols: ["status", "n"], prefix: ["a", 1] },
];

function build(spec: Spec): Query<readonly Item[]> {
  let h: any = spec.index === "$pk" ? items.all() : items[spec.index];
  const cols = spec.cols;
  for (let i = 0; i < spec.prefix.length; i++) h = h[`${cols[i]}Eq`](spec.prefix[i]);
  const c = cols[spec.prefix.length];
  if (spec.lo) h = h[`${c}${spec.lo[1] ? "Gte" : "Gt"}`](spec.lo[0]);
  if (spec.hi) h = h[`${c}${spec.hi[1] ? "Lte" : "Lt"}`](spec.hi[0]);
  return h;
}

/** Oracle for index scans: filter and sort every row, independently of the indexes. */
function filterSort(all: readonly Item[], spec: Spec): Item[] {
  const p = spec.prefix.length;
  const keep = (r: Item) => {
    for (let i = 0; i < p; i++) if (compareValues(r[spec.cols[i]!], spec.prefix[i]) !== 0) return false;
    const v = r[spec.cols[p]!];
    if (
      spec.lo &&
      (compareValues(v, spec.lo[0]) < 0 || (!spec.lo[1] && compareValues(v, spec.lo[0]) === 0))
    ) {
      return false;
    }
    if (
      spec.hi &&
      (compareValues(v, spec.hi[0]) > 0 || (!spec.hi[1] && compareValues(v, spec.hi[0]) === 0))
    ) {
      return false;
    }
    return true;
  };
  const tuple = (r: Item) => [...spec.cols.map((c) => r[c]), r.id];
  return all.filter(keep).sort((a, b) => {
    const ta = tuple(a);
    const tb = tuple(b);
    for (let i = 0; i < ta.length; i++) {
      const c = compareValues(ta[i], tb[i]);
      if (c !== 0) return c;
    }
    return 0;
  });
}

type Action =
  | { kind: "insert" | "upsert"; row: Item }
  | { kind: "update"; key: unknown; patch: Partial<Item> }
  | { kind: "delete"; key: unknown };

const field = <T>(values: readonly T[]) => fc.option(fc.constantFrom(...values), { nil: undefined });
const rowArb = fc
  .record({
    id: fc.constantFrom(...KEYS),
    status: field(STATUSES),
    n: field(NS),
    tag: field(["0", "1", "a"]),
  })
  .map((r) => Object.fromEntries(Object.entries(r).filter(([, v]) => v !== undefined)) as Item);
const actionArb: fc.Arbitrary<Action> = fc.oneof(
  fc.record({ kind: fc.constantFrom("insert" as const, "upsert" as const), row: rowArb }),
  fc.record({
    kind: fc.constant("update" as const),
    key: fc.constantFrom(...KEYS),
    patch: rowArb.map(({ id: _id, ...rest }) => rest as Partial<Item>),
  }),
  fc.record({ kind: fc.constant("delete" as const), key: fc.constantFrom(...KEYS) }),
);
/** A stretch is several transactions; a transaction is several actions. */
const stretchesArb = fc.array(
  fc.array(fc.array(actionArb, { minLength: 1, maxLength: 4 }), { maxLength: 4 }),
  {
    minLength: 1,
    maxLength: 10,
  },
);

const apply = op((tx: Transaction, actions: Action[]) => {
  for (const a of actions) {
    if (a.kind === "update") tx.update(items, a.key, a.patch);
    else if (a.kind === "delete") tx.delete(items, a.key);
    else if (a.kind === "insert") tx.insert(items, a.row);
    else tx.upsert(items, a.row);
  }
});

const nextFlush = () => new Promise<void>((r) => setImmediate(r));

function world() {
  const each = new Map<Spec, unknown[]>();
  const quiet = new Map<Spec, unknown[]>();
  const byN = new Map<Spec, unknown[]>();
  const reads = new Map<Spec, unknown[]>();
  const errors: unknown[] = [];
  const watcher = effect({
    inputs: [items],
    watch: (q) => {
      for (const spec of SPECS) {
        each.set(
          spec,
          q.each(build(spec), (row) => row.id),
        );
        quiet.set(
          spec,
          q.each(build(spec), (row) => row.id, { rerunOn: [] }),
        );
        byN.set(
          spec,
          q.each(build(spec), (row) => [row.id, row.n], { rerunOn: ["n"] }),
        );
      }
      // children that also read another row: their value follows that row too
      for (const spec of SPECS.slice(0, 4)) {
        reads.set(
          spec,
          q.each(build(spec), (row) => [
            row.id,
            q.read(items.get(row.tag === "a" ? "a" : Number(row.tag)))?.n,
          ]),
        );
      }
    },
  });
  const db = createDb({
    features: { f: feature({ tables: { items }, ops: { apply }, effects: { watcher } }) },
    onError: (e) => errors.push(e),
  });
  const seen = new Map<Spec | unknown, unknown>();
  for (const spec of SPECS) db.subscribe(build(spec), (r) => seen.set(spec, r));
  for (const k of KEYS) db.subscribe(items.get(k), (r) => seen.set(k, r));
  return { db, each, quiet, byN, reads, seen, errors };
}

/** The one checking function: every property against its own oracle. */
function check(w: ReturnType<typeof world>): void {
  const all = w.db.read(items.all());
  expect(w.errors).toEqual([]);
  for (const spec of SPECS) {
    const rows = w.db.read(build(spec));
    // subscribers: the last value given equals a fresh read
    expect(w.seen.get(spec)).toBe(rows);
    // index scans: equal to filter and sort of every row
    expect(rows).toEqual(filterSort(all, spec));
    // effects: the children are the query's rows, in order
    expect(w.each.get(spec)).toEqual(rows.map((r) => r.id));
    expect(w.quiet.get(spec)).toEqual(rows.map((r) => r.id));
    expect(w.byN.get(spec)).toEqual(rows.map((r) => [r.id, r.n]));
  }
  for (const [spec, values] of w.reads) {
    const expected = w.db
      .read(build(spec))
      .map((r) => [r.id, all.find((x) => Object.is(x.id, r.tag === "a" ? "a" : Number(r.tag)))?.n]);
    expect(values).toEqual(expected);
  }
  for (const k of KEYS) expect(w.seen.get(k)).toBe(all.find((r) => r.id === k));
}

describe("random op sequences converge", () => {
  it("subscribers, index scans and effect children match their oracles", async () => {
    await fc.assert(
      fc.asyncProperty(stretchesArb, async (stretches) => {
        const w = world();
        // effects first run in the flush after the first change
        w.db.run(apply, [{ kind: "upsert", row: { id: 0 } }]);
        await nextFlush();
        check(w);
        for (const stretch of stretches) {
          for (const actions of stretch) {
            try {
              w.db.run(apply, actions);
            } catch {
              // a refused action rolls its whole transaction back
            }
          }
          await nextFlush();
          check(w);
        }
        w.db.dispose();
      }),
      { seed: 20261215, numRuns: 200 },
    );
    // A few seconds alone, far more on a busy two-core machine.
  }, 300_000);
});
