// Reading rows back, from one run: 1,000 rows with a 4 KiB byte column (and an id and a title)
// selected through the harness and through the real web view's bridge (under scripts/headless.sh;
// skipped without a display), against the same select straight through the sqlite3 C API
// (bench/native/sqlite-timer.c). Each figure is the median of its runs, printed as milliseconds,
// MiB/s of byte-column data and the ratio to the C API.
import { execFileSync, spawnSync } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { fileURLToPath } from "node:url";
import { test } from "vitest";

import { makeProfile, startDriverSession } from "../tests/e2e/app";
import { startHarness } from "../tests/harness";

const here = path.dirname(fileURLToPath(import.meta.url));
const ROWS = 1000;
const REPS = 15;
const SELECT = "SELECT id, title, blob FROM bench ORDER BY id";
const FILL = `CREATE TABLE bench(id INTEGER PRIMARY KEY, title TEXT, blob BLOB);
WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < ${ROWS})
INSERT INTO bench SELECT i, 'Title ' || i, randomblob(4096) FROM c;`;

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;

function directMs(dbPath: string, dir: string): number {
  const timer = path.join(dir, "sqlite-timer");
  execFileSync("cc", ["-O2", "-o", timer, path.join(here, "native", "sqlite-timer.c"), "-lsqlite3"]);
  const out = spawnSync(timer, [dbPath], { input: `job read ${REPS} 0\n${SELECT}\n`, encoding: "utf8" });
  if (out.status !== 0) throw new Error(`sqlite-timer failed: ${out.stderr}`);
  return Number(out.stdout.trim().split(" ")[1]) / 1000;
}

async function webViewMs(dbPath: string): Promise<number | undefined> {
  if (!process.env.DISPLAY) return undefined;
  const profile = makeProfile();
  const appDir = path.join(profile.env.XDG_DATA_HOME!, "app.pemra.desktop");
  mkdirSync(appDir, { recursive: true, mode: 0o700 });
  copyFileSync(dbPath, path.join(appDir, "bench.db"));
  const session = await startDriverSession(profile.env);
  try {
    await session.pageReady();
    return await session.inPage<number>(`
      const db = "sqlite:bench.db";
      await invoke("plugin:sql|load", { db });
      const times = [];
      for (let i = 0; i < ${REPS + 3}; i++) {
        const t0 = performance.now();
        const rows = await invoke("plugin:sql|select", { db, query: ${JSON.stringify(SELECT)}, values: [] });
        if (rows.length !== ${ROWS} || !(rows[0].blob instanceof Uint8Array)) throw new Error("bad rows");
        times.push(performance.now() - t0);
      }
      return times.slice(3).sort((a, b) => a - b)[${Math.floor(REPS / 2)}];`);
  } finally {
    await session.close();
    profile.remove();
  }
}

test("1,000 rows with a 4 KiB byte column read back", async () => {
  const dir = mkdtempSync(path.join(tmpdir(), "pemra-select-bench-"));
  const host = await startHarness();
  try {
    const db = "sqlite:bench.db";
    await host.invoke("plugin:sql|load", { db });
    const dbPath = path.join(host.appDataDir, "bench.db");
    execFileSync("sqlite3", [dbPath], { input: FILL });
    const times: number[] = [];
    for (let i = 0; i < REPS + 3; i++) {
      const t0 = performance.now();
      await host.invoke("plugin:sql|select", { db, query: SELECT, values: [] });
      times.push(performance.now() - t0);
    }
    const harnessMs = median(times.slice(3));
    const cApi = directMs(dbPath, dir);
    const MiB = (ROWS * 4096) / (1024 * 1024);
    const line = (what: string, ms: number) =>
      console.log(
        `select: ${ROWS} rows with a 4 KiB byte column ${what}: ${ms.toFixed(2)} ms ` +
          `(${(MiB / (ms / 1000)).toFixed(0)} MiB/s, ${(ms / cApi).toFixed(1)}x the C API)`,
      );
    line("through the sqlite3 C API", cApi);
    line("through the harness", harnessMs);
    const webView = await webViewMs(dbPath);
    if (webView === undefined)
      console.log("select: web view skipped (no display; run under scripts/headless.sh)");
    else line("through the web view", webView);
  } finally {
    await host.close();
    rmSync(dir, { recursive: true, force: true });
  }
});
