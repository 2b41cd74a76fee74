// 10,000 inserts in one transaction, one run each, printed as milliseconds and ratios to the same
// inserts straight through the sqlite3 C API:
//  - through the web-view bridge of the real application (needs a display: run the benchmark under
//    scripts/headless.sh; skipped without one);
//  - through the harness (the real router and SQLite code behind stdio frames, one statement at a
//    time as the page's adapter sends them);
//  - through the transaction commands in the host's own process, JSON in and out but no transport
//    (build/pemra-sql-bench, which also gives the C API figure).
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { test } from "vitest";

import { makeProfile, startDriverSession } from "../tests/e2e/app";
import { harnessPath, startHarness } from "../tests/harness";

const ROWS = 10_000;
const INSERT = "INSERT INTO bench (id, title, body, n, blob) VALUES (?, ?, ?, ?, ?)";
const CREATE = "CREATE TABLE bench(id TEXT PRIMARY KEY, title TEXT, body TEXT, n INTEGER, blob BLOB)";

function nativeFigures(): { cApi: number; host: number } {
  const tool = path.join(path.dirname(harnessPath()), "pemra-sql-bench");
  if (!existsSync(tool)) throw new Error(`not built: ${tool} (run scripts/build-host.sh)`);
  const dir = mkdtempSync(path.join(tmpdir(), "pemra-sql-bench-"));
  try {
    const out = execFileSync(tool, [dir, String(ROWS)], { encoding: "utf8" });
    const figure = (name: string) => Number(new RegExp(`${name} ([0-9.]+)`).exec(out)?.[1]);
    return { cApi: figure("c_api_ms"), host: figure("host_ms") };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The same statements from the page in the real web view, timed inside the page, with the mean of
// 2,000 small commands (plugin:echo|echo) of the same page: the floor of one statement's cost.
async function bridgeMs(): Promise<{ ms: number; roundTripMs: number } | undefined> {
  if (!process.env.DISPLAY) return undefined;
  const profile = makeProfile();
  const session = await startDriverSession(profile.env);
  try {
    await session.driver.manage().setTimeouts({ script: 300_000 });
    return await session.driver.executeAsyncScript<{ ms: number; roundTripMs: number }>(
      `const [rows, insert, create, done] = arguments;
       const invoke = window.__pemraInvoke;
       (async () => {
         const db = "sqlite:bench.db";
         await invoke("plugin:sql|load", { db });
         await invoke("plugin:sql|execute", { db, query: "PRAGMA journal_mode = WAL;", values: [] });
         await invoke("plugin:sql|execute", { db, query: create, values: [] });
         const body = "x".repeat(200);
         const blob = Uint8Array.from({ length: 16 }, (_, i) => i + 1);
         for (let i = 0; i < 200; i++) await invoke("plugin:echo|echo", { i });
         const r0 = performance.now();
         for (let i = 0; i < 2000; i++) await invoke("plugin:echo|echo", { i });
         const roundTripMs = (performance.now() - r0) / 2000;
         const t0 = performance.now();
         await invoke("sql_transaction_begin", { db, txId: 1 });
         for (let i = 0; i < rows; i++) {
           await invoke("sql_transaction_execute", {
             txId: 1, query: insert, values: ["note-" + i, "Title " + i, body, i, blob] });
         }
         await invoke("sql_transaction_commit", { txId: 1 });
         return { ms: performance.now() - t0, roundTripMs };
       })().then(done, (e) => done({ ms: -1, roundTripMs: -1 }));`,
      ROWS,
      INSERT,
      CREATE,
    );
  } finally {
    await session.close();
    profile.remove();
  }
}

test("10,000 inserts in one transaction", async () => {
  const host = await startHarness();
  try {
    const db = "sqlite:bench.db";
    await host.invoke("plugin:sql|load", { db });
    await host.invoke("plugin:sql|execute", { db, query: "PRAGMA journal_mode = WAL;", values: [] });
    await host.invoke("plugin:sql|execute", { db, query: CREATE, values: [] });
    const body = "x".repeat(200);
    const blob = Uint8Array.from({ length: 16 }, (_, i) => i + 1);
    const t0 = performance.now();
    await host.invoke("sql_transaction_begin", { db, txId: 1 });
    // One at a time, as the page's adapter sends the statements of a transaction.
    for (let i = 0; i < ROWS; i++) {
      await host.invoke("sql_transaction_execute", {
        txId: 1,
        query: INSERT,
        values: [`note-${i}`, `Title ${i}`, body, i, blob],
      });
    }
    await host.invoke("sql_transaction_commit", { txId: 1 });
    const harnessMs = performance.now() - t0;
    const { cApi, host: inProcess } = nativeFigures();
    const line = (what: string, ms: number) =>
      console.log(
        `sql: ${ROWS} inserts in one transaction ${what}: ${ms.toFixed(1)} ms ` +
          `(${((ms / ROWS) * 1000).toFixed(1)} us each, ${(ms / cApi).toFixed(1)}x the C API)`,
      );
    line("through the sqlite3 C API", cApi);
    line("through the transaction commands in-process", inProcess);
    line("through the harness", harnessMs);
    const bridge = await bridgeMs();
    if (bridge === undefined)
      console.log("sql: web-view bridge skipped (no display; run under scripts/headless.sh)");
    else {
      line("through the web-view bridge", bridge.ms);
      const perInsert = bridge.ms / ROWS;
      console.log(
        `sql: web view: one small command ${(bridge.roundTripMs * 1000).toFixed(0)} us; one insert ` +
          `${(perInsert * 1000).toFixed(0)} us = ${(perInsert / bridge.roundTripMs).toFixed(2)} round trips ` +
          "(the floor is 1)",
      );
    }
  } finally {
    await host.close();
  }
});
