// The page's database adapter through the harness, one run each, printed in milliseconds:
//  - opening a new database (every migration, each in a transaction of its own) and opening it
//    again when it is up to date;
//  - 1,000 single-row inserts as outer statements (one queue item each) against the same inserts
//    in one transaction, and 1,000 rows read back with a blob column revived.
import { performance } from "node:perf_hooks";
import { test } from "vitest";

import { closeDatabase, openDatabase } from "../app/db";
import { setTransport } from "../app/host/invoke";
import { startHarness } from "../tests/harness";

const ROWS = 1_000;

async function time(run: () => Promise<unknown>): Promise<number> {
  const start = performance.now();
  await run();
  return performance.now() - start;
}

test("database adapter", async () => {
  const host = await startHarness();
  setTransport(host.transport);
  try {
    const openNew = await time(() => openDatabase("bench.db"));
    await closeDatabase();
    const openCurrent = await time(() => openDatabase("bench.db"));
    const db = await openDatabase("bench.db");

    const outer = await time(() =>
      Promise.all(
        Array.from({ length: ROWS }, (_, i) =>
          db.execute("INSERT INTO reconcile_manifest_notes (note_id) VALUES (?)", [`n${i}`]),
        ),
      ),
    );
    const blob = new Uint8Array(1024).fill(7);
    const inTx = await time(() =>
      db.transaction(async (tx) => {
        for (let i = 0; i < ROWS; i++) {
          await tx.execute("INSERT INTO drafts (target, payload) VALUES (?, ?)", [`t${i}`, blob]);
        }
      }),
    );
    const read = await time(() => db.select("SELECT target, payload FROM drafts"));

    console.log(
      [
        `open new database (all migrations): ${openNew.toFixed(1)} ms`,
        `open up-to-date database: ${openCurrent.toFixed(1)} ms`,
        `${ROWS} outer inserts (queue items): ${outer.toFixed(1)} ms`,
        `${ROWS} inserts of 1 KiB blobs in one transaction: ${inTx.toFixed(1)} ms`,
        `select ${ROWS} rows with 1 KiB blobs revived: ${read.toFixed(1)} ms`,
      ].join("\n"),
    );
  } finally {
    await closeDatabase();
    setTransport(undefined);
    await host.close();
  }
});
