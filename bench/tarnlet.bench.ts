// The reactive database at 10,000 rows in a table with two indexes: insert, update and an indexed
// range query per flush, and an effect's incremental update against a full re-run of the same
// effect. Prints figures and a ratio; asserts nothing.
import { it } from "vitest";
import {
  createDb,
  effect,
  feature,
  op,
  table,
  type Row,
  type StandardSchemaV1,
  type Transaction,
} from "../app/state/tarnlet";

interface Task extends Row {
  id: number;
  status: string;
  owner: number;
  rank: number;
  title: string;
}

const ROWS = 10_000;
const STATUSES = ["new", "open", "pending", "done", "failed"];

const schema: StandardSchemaV1<Task> = {
  "~standard": {
    version: 1,
    vendor: "bench",
    validate: (v) =>
      typeof (v as Task).id === "number" ? { value: v as Task } : { issues: [{ message: "id" }] },
  },
};
const tasks = table(schema, { key: "id", indexes: { byStatus: ["status"], byOwner: ["owner", "rank"] } });
const settings = table(schema, { key: "id" });

const row = (id: number): Task => ({
  id,
  status: STATUSES[id % STATUSES.length]!,
  owner: id % 100,
  rank: (id * 7919) % ROWS,
  title: `task ${id}`,
});

const insertMany = op((tx: Transaction, rows: Task[]) => {
  for (const r of rows) tx.insert(tasks, r);
});
const insertOne = op((tx: Transaction, r: Task) => tx.insert(tasks, r));
const updateOne = op((tx: Transaction, a: { id: number; rank: number }) =>
  tx.update(tasks, a.id, { rank: a.rank }),
);
const touchSetting = op((tx: Transaction, n: number) => tx.upsert(settings, { ...row(0), rank: n }));

const flushed = () => Promise.resolve();

async function timeEach(rounds: number, step: (i: number) => void): Promise<number> {
  const start = performance.now();
  for (let i = 0; i < rounds; i++) {
    step(i);
    await flushed();
  }
  return (performance.now() - start) / rounds;
}

function makeDb(over?: "all" | "byOwner") {
  let childRuns = 0;
  const watch = effect({
    inputs: [tasks, settings],
    watch: (q) => {
      q.read(settings.get(0));
      q.each(over === "all" ? tasks.all() : tasks.byOwner, (t) => {
        childRuns++;
        return t.rank;
      });
    },
  });
  const db = createDb({
    features: {
      b: feature({
        tables: { tasks, settings },
        ops: { insertMany, insertOne, updateOne, touchSetting },
        effects: over ? { watch } : {},
      }),
    },
  });
  return { db, runs: () => childRuns };
}

const ms = (v: number) => `${v < 0.1 ? v.toFixed(4) : v.toFixed(3)} ms`;

it("tables: 10,000 rows, two indexes", async () => {
  // best of five fresh databases: the first runs include the JIT's warm-up
  let bulk = Infinity;
  let db = makeDb().db;
  for (let round = 0; round < 5; round++) {
    db = makeDb().db;
    const t = performance.now();
    db.run(
      insertMany,
      Array.from({ length: ROWS }, (_, i) => row(i)),
    );
    await flushed();
    bulk = Math.min(bulk, performance.now() - t);
  }
  let start: number;

  let next = ROWS;
  const insert = await timeEach(1000, () => db.run(insertOne, row(next++)));
  const update = await timeEach(1000, (i) => db.run(updateOne, { id: (i * 31) % ROWS, rank: i }));

  let seen = 0;
  db.subscribe(tasks.byOwner.ownerEq(7).rankGte(2000).rankLt(6000), () => seen++);
  const subscribedUpdate = await timeEach(1000, (i) =>
    db.run(updateOne, { id: 7 + 100 * (i % 100), rank: 2000 + i }),
  );

  start = performance.now();
  let found = 0;
  for (let i = 0; i < 1000; i++)
    found += db.read(
      tasks.byOwner
        .ownerEq(i % 100)
        .rankGte(1000)
        .rankLt(3000),
    ).length;
  const range = (performance.now() - start) / 1000;
  start = performance.now();
  for (let i = 0; i < 1000; i++) found += db.read(tasks.byStatus.statusEq("pending")).length;
  const eq = (performance.now() - start) / 1000;

  console.log(
    [
      `tarnlet at ${ROWS} rows, indexes byStatus and byOwner(owner, rank):`,
      `  bulk insert of ${ROWS} rows in one op + flush (best of 5): ${ms(bulk)}`,
      `  insert of one row per op + flush: ${ms(insert)}`,
      `  update of one row per op + flush: ${ms(update)}`,
      `  update + flush with a subscribed range query over the row: ${ms(subscribedUpdate)} (${seen} notifications)`,
      `  indexed range query (owner = k, 1000 <= rank < 3000), uncached read: ${ms(range)}`,
      `  status = "pending" (${ROWS / 5} rows), uncached read: ${ms(eq)}  [${found} rows read]`,
    ].join("\n"),
  );
});

for (const [over, change] of [
  ["all", "stays in place"],
  ["byOwner", "moves within the order"],
] as const) {
  it(`effect over 10,000 rows (${over}): incremental update vs full re-run`, async () => {
    const { db, runs } = makeDb(over);
    db.run(
      insertMany,
      Array.from({ length: ROWS }, (_, i) => row(i)),
    );
    await flushed();
    // warm up both paths
    await timeEach(20, (i) => db.run(updateOne, { id: i, rank: -i }));
    await timeEach(3, (i) => db.run(touchSetting, i));

    let before = runs();
    const incremental = await timeEach(500, (i) =>
      db.run(updateOne, { id: (i * 37) % ROWS, rank: ROWS + i }),
    );
    const incrementalRuns = (runs() - before) / 500;
    before = runs();
    const full = await timeEach(20, (i) => db.run(touchSetting, 100 + i));
    const fullRuns = (runs() - before) / 20;
    console.log(
      [
        `effect with q.each over ${over === "all" ? "all()" : "the byOwner index"}, ${ROWS} rows:`,
        `  incremental update (one row changed, ${change}; ${incrementalRuns} child run): ${ms(incremental)}`,
        `  full re-run (a read of the root changed; ${fullRuns} child runs): ${ms(full)}`,
        `  ratio incremental / full: ${(incremental / full).toFixed(3)}x (target <= 0.1x)`,
      ].join("\n"),
    );
  });
}
