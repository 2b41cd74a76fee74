// The notes repository through the harness against the same statements straight through the
// sqlite3 C API (bench/native/sqlite-timer.c, compiled here with cc), at 10^4 and 10^5 generated
// notes: a feed page of 50, a filtered count, a trigram search for a rare and for a common word,
// and saving one note (projection and transaction). Each figure is the median of its runs. The
// overhead over direct SQLite is printed in units of one small-command round trip measured right
// beside it (before and after each figure, and in every round of the warm figures): for
// sub-millisecond statements a plain ratio says nothing, and on a loaded machine a round trip
// timed once at the start drifts away from the figures timed later. The feed page's
// commands are also replayed in the real web view (under scripts/headless.sh; skipped without a
// display), against the web view's own round trip. The warm rounds and the web view's are each
// set against the statements through SQLite alone timed before and after them. PEMRA_BASE_TREE=
// <an older checkout, built> adds its page code, harness and application to the same rounds, old
// and new taking turns, and prints what the new reads took less per round.
import { noteProjector } from "../app/docs";
import { execFileSync, spawnSync } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import path from "node:path";
import { performance } from "node:perf_hooks";
import { fileURLToPath } from "node:url";
import { test } from "vitest";

import { closeDatabase, NotesRepository, openDatabase } from "../app/db";
import { makeUpdate, p, tag } from "../app/docs/testSupport";
import { invoke, setTransport } from "../app/host/invoke";
import { appPath, makeProfile, startDriverSession } from "../tests/e2e/app";
import { startHarness } from "../tests/harness";

const here = path.dirname(fileURLToPath(import.meta.url));

interface Sent {
  cmd: string;
  args: { query?: string; values?: unknown[] };
}

function compileTimer(dir: string): string {
  const out = path.join(dir, "sqlite-timer");
  execFileSync("cc", ["-O2", "-o", out, path.join(here, "native", "sqlite-timer.c"), "-lsqlite3"]);
  return out;
}

function paramLine(value: unknown): string {
  if (value === null) return "n";
  if (typeof value === "number") return `i${value}`;
  if (typeof value === "string") return `t${Buffer.from(value, "utf8").toString("hex")}`;
  if (Array.isArray(value)) return `x${Buffer.from(value as number[]).toString("hex")}`;
  throw new Error(`unexpected parameter ${JSON.stringify(value)}`);
}

function statementLines(s: Sent): string[] {
  const values = s.args.values ?? [];
  return [s.args.query!, ...values.map(paramLine)];
}

/** One job for the timer: a single statement, or the statements of one transaction. */
function job(name: string, reps: number, sent: Sent[]): string {
  const statements = sent.filter((s) => s.args.query !== undefined);
  if (statements.length === 1 && !name.startsWith("tx:") && !name.startsWith("seq:")) {
    return [
      `job ${name} ${reps} ${statements[0]!.args.values?.length ?? 0}`,
      ...statementLines(statements[0]!),
    ].join("\n");
  }
  return [
    `job ${name} ${reps} 0`,
    String(statements.length),
    ...statements.flatMap((s) => [String(s.args.values?.length ?? 0), ...statementLines(s)]),
  ].join("\n");
}

// The reads replayed in the web view: a feed page (and its ids alone), and a feed's first window as two
// commands and as one.
const replayed = ["feed-page-50", "feed-page-50-ids", "seq:feed-first-window-two", "feed-first-window"];
// The reads also timed warm, as the round trip is (its code run 200 times first, then the mean of
// many): the median after three runs counts the page's code while it is still being compiled.
// Each warm round is the mean of 200 reads between two round trips; the figure is the median of
// the rounds' overheads.
type FeedReads = Pick<NotesRepository, "listPage" | "newestPage">;
const warmed: Record<string, (repo: FeedReads) => Promise<unknown>> = {
  "feed-page-50": (repo) => repo.listPage(null, "older", 50, { archived: false }),
  "feed-first-window": (repo) => repo.newestPage(50, { archived: false }),
};
const WARM_ROUNDS = 6;

// Web-view rounds: one session each, of this build and (with PEMRA_BASE_TREE) of the older one.
const baseTree = process.env.PEMRA_BASE_TREE;
const WEB_ROUNDS = baseTree ? 3 : 1;

const load = () => loadavg()[0]!.toFixed(1);

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;

interface Replay {
  n: number;
  name: string;
  dbPath: string;
  file: string;
  sent: Sent[];
  /** Its statements for the timer (named `jobName`), timed again in each web-view round. */
  job: string;
  jobName: string;
}

/**
 * The timer's median (or mean) per job name, in ms, for jobs on the database at `dbPath`. Each
 * figure is set against the same statistic of the host's reads: the median of single runs, or
 * the mean where the reads are timed many in a row (the warm rounds, the web view's samples), which
 * counts the odd slow run on both sides.
 */
function timeDirect(
  timer: string,
  dbPath: string,
  jobs: string[],
  statistic: "median" | "mean" = "median",
): Record<string, number> {
  const direct = spawnSync(timer, [dbPath], { input: `${jobs.join("\n")}\n`, encoding: "utf8" });
  if (direct.status !== 0) throw new Error(`sqlite-timer failed: ${direct.stderr}`);
  const out: Record<string, number> = {};
  for (const line of direct.stdout.trim().split("\n")) {
    const [name, median, , mean] = line.split(" ");
    out[name!] = Number(statistic === "mean" ? mean : median) / 1000;
  }
  return out;
}

/** One warm round: each host's mean read and round trip, and SQLite alone before and after. */
interface WarmRound {
  hosts: { ms: number; rtMs: number }[];
  directMs: number;
}

interface WebFigures {
  rtMs: number;
  ms: number[];
}

// The recorded commands of one feed page, sent again from the page in the real web view of
// `binary`.
async function replaySession(binary: string, replays: Replay[]): Promise<WebFigures> {
  const profile = makeProfile();
  const appDir = path.join(profile.env.XDG_DATA_HOME!, "app.pemra.desktop");
  mkdirSync(appDir, { recursive: true, mode: 0o700 });
  for (const r of replays) copyFileSync(r.dbPath, path.join(appDir, r.file));
  const session = await startDriverSession(profile.env, binary);
  try {
    await session.pageReady();
    await session.driver.manage().setTimeouts({ script: 300_000 });
    return await session.inPage<WebFigures>(`
      const replays = ${JSON.stringify(replays.map((r) => ({ file: r.file, sent: r.sent })))};
      const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
      for (let i = 0; i < 200; i++) await invoke("plugin:echo|echo", { i });
      const r0 = performance.now();
      for (let i = 0; i < 1000; i++) await invoke("plugin:echo|echo", { i });
      const rtMs = (performance.now() - r0) / 1000;
      const ms = [];
      for (const r of replays) {
        await invoke("plugin:sql|load", { db: "sqlite:" + r.file });
        const once = async () => { for (const s of r.sent) await invoke(s.cmd, s.args); };
        for (let i = 0; i < 3; i++) await once();
        const times = [];
        // Forty in a row per sample: the web view's clock counts whole milliseconds, and a sample
        // of a few milliseconds read on it came out a whole tick high or low, which the median
        // then kept (ten reads of a feed page were off by up to a seventh).
        for (let i = 0; i < 10; i++) {
          const t0 = performance.now();
          for (let k = 0; k < 40; k++) await once();
          times.push((performance.now() - t0) / 40);
        }
        ms.push(median(times));
      }
      return { rtMs, ms };`);
  } finally {
    await session.close();
    profile.remove();
  }
}

// Each round replays in this build's web view and the older one's (in turns, the first changing
// each round), between two timings of the statements through SQLite alone.
async function replayInWebView(timer: string, replays: Replay[]): Promise<void> {
  if (!process.env.DISPLAY) {
    console.log("notes bench: web view skipped (no display; run under scripts/headless.sh)");
    return;
  }
  const sides = [{ name: "web view", binary: appPath() }];
  if (baseTree) sides.push({ name: "base web view", binary: path.join(baseTree, "build", "pemra") });
  const overheads = sides.map(() => replays.map((): number[] => []));
  const rts = sides.map((): number[] => []);
  const directNow = () => replays.map((r) => timeDirect(timer, r.dbPath, [r.job], "mean")[r.jobName]!);
  for (let round = 0; round < WEB_ROUNDS; round++) {
    const directBefore = directNow();
    const figures: WebFigures[] = [];
    for (let k = 0; k < sides.length; k++) {
      const side = (k + round) % sides.length;
      figures[side] = await replaySession(sides[side]!.binary, replays);
    }
    const direct = directNow().map((after, i) => (directBefore[i]! + after) / 2);
    sides.forEach((_, side) => {
      rts[side]!.push(figures[side]!.rtMs);
      replays.forEach((r, i) =>
        overheads[side]![i]!.push((figures[side]!.ms[i]! - direct[i]!) / figures[side]!.rtMs),
      );
    });
  }
  sides.forEach((side, s) => {
    console.log(
      `notes bench: ${side.name}: one small-command round trip ${(median(rts[s]!) * 1000).toFixed(0)} us (load ${load()})`,
    );
    replays.forEach((r, i) => {
      const o = overheads[s]![i]!;
      console.log(
        `notes bench: ${r.n} notes, ${r.name}: ${side.name} overhead ${median(o).toFixed(1)} round trips ` +
          `(rounds: ${o.map((x) => x.toFixed(1)).join(" ")}; SQLite alone timed before and after each round)`,
      );
    });
  });
}

/** The older tree's page code (its own modules) on its own build's harness. */
interface BaseSide {
  invoke: typeof invoke;
  /** Its repository on a copy of the notes at `dbPath`, opened there as `file`. */
  open(dbPath: string, file: string): Promise<FeedReads>;
  close(): Promise<void>;
}

async function baseSide(tree: string): Promise<BaseSide> {
  const db = (await import(path.join(tree, "app/db/index.ts"))) as typeof import("../app/db");
  const docs = (await import(path.join(tree, "app/docs/index.ts"))) as typeof import("../app/docs");
  const page = (await import(path.join(tree, "app/host/invoke.ts"))) as typeof import("../app/host/invoke");
  const codec = (await import(
    path.join(tree, "app/host/rowsCodec.ts")
  )) as typeof import("../app/host/rowsCodec");
  const host = await startHarness({
    binary: path.join(tree, "build", "pemra-harness"),
    decodeRows: codec.decodeRows,
  });
  page.setTransport(host.transport);
  return {
    invoke: page.invoke,
    async open(dbPath, file) {
      await db.closeDatabase();
      const dir = await page.invoke<string>("plugin:path|resolve_directory", { directory: 13 });
      mkdirSync(dir, { recursive: true });
      execFileSync("sqlite3", [dbPath, `VACUUM INTO '${path.join(dir, file)}'`]);
      return new db.NotesRepository(await db.openDatabase(file), docs.noteProjector, "0.5.0");
    },
    async close() {
      await db.closeDatabase();
      await host.close();
    },
  };
}

/** One small-command round trip through `send`: the mean of 1,000 after 200 to warm up. */
async function roundTripOf(send: typeof invoke): Promise<number> {
  for (let i = 0; i < 200; i++) await send("plugin:echo|echo", { i });
  const t0 = performance.now();
  for (let i = 0; i < 1000; i++) await send("plugin:echo|echo", { i });
  return (performance.now() - t0) / 1000;
}

async function timeRuns(reps: number, run: () => Promise<unknown>): Promise<number> {
  const times: number[] = [];
  for (let i = 0; i < reps; i++) {
    const t0 = performance.now();
    await run();
    times.push(performance.now() - t0);
  }
  return median(times);
}

const FILLER =
  "the quick brown fox jumps over the lazy dog while seven brave wizards quietly pack boxes of " +
  "liquor jugs and vexing jazz tunes drift past a sphinx of black quartz judging every vow ";

function fillSql(n: number, docHex: string): string {
  return `PRAGMA foreign_keys = ON;
BEGIN;
WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < ${n})
INSERT INTO notes (id, owner_user_id, project_id, created_at, updated_at, crdt_doc, plaintext, html, archived, is_task)
SELECT printf('n%07d', i), 'u1', CASE WHEN i % 10 = 0 THEN 'p1' END,
  1700000000000 + i * 60000, 1700000000000 + i * 60000, X'${docHex}',
  'Note ' || i || ' ' || CASE WHEN i % 10 = 3 THEN 'weekly meeting ' ELSE '' END
    || CASE WHEN i % 5000 = 7 THEN 'zeppelin ' ELSE '' END || substr('${FILLER}', 1 + i % 60, 120),
  '<p>Note ' || i || '</p>', CASE WHEN i % 20 = 0 THEN 1 ELSE 0 END, CASE WHEN i % 4 = 0 THEN 1 ELSE 0 END
FROM c;
INSERT INTO note_tags (note_id, tag) SELECT id, 'work' FROM notes WHERE rowid % 3 = 0;
COMMIT;
`;
}

test("notes repository against direct SQLite", async () => {
  const dir = mkdtempSync(path.join(tmpdir(), "pemra-notes-bench-"));
  const timer = compileTimer(dir);
  const host = await startHarness();
  const base = baseTree ? await baseSide(baseTree) : undefined;
  // The commands of one run of an operation, recorded while `recording` (and only then: the
  // recording is not part of what the runs timed cost).
  const sent: Sent[] = [];
  let recording = false;
  setTransport({
    send(request) {
      if (recording && request.json)
        sent.push({ cmd: request.cmd, args: JSON.parse(request.json) as Sent["args"] });
      return host.transport.send(request);
    },
  });
  try {
    const roundTrip = () => roundTripOf(invoke);
    console.log(
      `notes bench: one small-command round trip ${((await roundTrip()) * 1000).toFixed(0)} us ` +
        `(mean of 1,000), load ${load()}`,
    );
    const configDir = await invoke<string>("plugin:path|resolve_directory", { directory: 13 });
    const docHex = Buffer.from(makeUpdate([p("Note body with some words")])).toString("hex");
    const replays: Replay[] = [];

    for (const n of [10_000, 100_000]) {
      const file = `notes-${n}.db`;
      const db = await openDatabase(file);
      const dbPath = path.join(configDir, file);
      const t0 = performance.now();
      execFileSync("sqlite3", [dbPath], { input: fillSql(n, docHex) });
      console.log(
        `notes bench: ${n} notes generated with the sqlite3 CLI in ${(performance.now() - t0).toFixed(0)} ms`,
      );
      const repo = new NotesRepository(db, noteProjector, "0.5.0");
      // The older tree's repository on a copy of the same notes in its own host.
      const baseRepo = base ? await base.open(dbPath, file) : undefined;
      const saveDoc = makeUpdate([
        p("A saved note about the weekly meeting "),
        p(tag("work")),
        p(tag("home")),
      ]);
      const ops: { name: string; reps: number; run: () => Promise<unknown> }[] = [
        { name: "feed-page-50", reps: 20, run: () => repo.listPage(null, "older", 50, { archived: false }) },
        // The same page with its ids alone: the cost of one command apart from the rows it carries.
        {
          name: "feed-page-50-ids",
          reps: 20,
          run: () =>
            db.select(
              "SELECT id FROM notes WHERE deleted_locally = 0 AND type = 'note' AND archived = 0 " +
                "ORDER BY created_at DESC, id DESC LIMIT ?",
              [50],
            ),
        },
        // A feed's first window: its newest page and its count, as two statements and as one.
        {
          name: "seq:feed-first-window-two",
          reps: 20,
          run: () =>
            Promise.all([
              repo.listPage(null, "older", 50, { archived: false }),
              repo.countAll({ archived: false }),
            ]),
        },
        { name: "feed-first-window", reps: 20, run: () => repo.newestPage(50, { archived: false }) },
        {
          name: "count-filtered",
          reps: 20,
          run: () => repo.countAll({ archived: false, isTask: true, tags: ["work"] }),
        },
        { name: "search-rare", reps: 20, run: () => repo.search("zeppelin") },
        { name: "search-common", reps: 5, run: () => repo.search("meeting") },
        // What the search shows: every match's id, then the full rows of its first page.
        {
          name: "seq:search-common-shown",
          reps: 5,
          run: async () => repo.listByIds((await repo.searchIds("meeting")).slice(0, 50)),
        },
        {
          name: "tx:save-one",
          reps: 20,
          run: () =>
            repo.saveContent(
              {
                id: "saved",
                owner_user_id: "u1",
                project_id: null,
                created_at: 1,
                updated_at: 2,
                crdt_doc: saveDoc,
              },
              { markDirty: true },
            ),
        },
      ];
      const jobs: string[] = [];
      const harness: Record<
        string,
        {
          ms: number;
          rtMs: number;
          load: string;
          warm?: WarmRound[];
          commands: number;
          rows: number;
          sent: Sent[];
        }
      > = {};
      for (const op of ops) {
        // warm up the code paths (and the page cache) before recording and timing
        for (let i = 0; i < 3; i++) await op.run();
        sent.length = 0;
        recording = true;
        const result = await op.run();
        recording = false;
        const commands = sent.length;
        jobs.push(job(op.name, op.reps, [...sent]));
        const opLoad = load();
        const rtBefore = await roundTrip();
        const ms = await timeRuns(op.reps, op.run);
        const rtMs = (rtBefore + (await roundTrip())) / 2;
        // Each warm round: the 200 reads of each tree between two round trips (the trees in turns,
        // the first changing each round), the round between two timings of SQLite alone.
        let warm: WarmRound[] | undefined;
        const warmRun = warmed[op.name];
        if (warmRun !== undefined) {
          warm = [];
          const sides = [{ send: invoke, run: () => warmRun(repo) }];
          if (base && baseRepo) sides.push({ send: base.invoke, run: () => warmRun(baseRepo) });
          for (const side of sides) for (let i = 0; i < 200; i++) await side.run();
          const warmJob = job(op.name, 200, sent);
          const directNow = () => timeDirect(timer, dbPath, [warmJob], "mean")[op.name]!;
          for (let round = 0; round < WARM_ROUNDS; round++) {
            const directBefore = directNow();
            const hosts: { ms: number; rtMs: number }[] = [];
            for (let k = 0; k < sides.length; k++) {
              const side = sides[(k + round) % sides.length]!;
              const before = await roundTripOf(side.send);
              const t0 = performance.now();
              for (let i = 0; i < 200; i++) await side.run();
              const roundMs = (performance.now() - t0) / 200;
              hosts[(k + round) % sides.length] = {
                ms: roundMs,
                rtMs: (before + (await roundTripOf(side.send))) / 2,
              };
            }
            warm.push({ hosts, directMs: (directBefore + directNow()) / 2 });
          }
        }
        const rows = Array.isArray(result)
          ? result.length
          : typeof result === "number"
            ? result
            : ((result as { rows?: unknown[] } | undefined)?.rows?.length ?? 0);
        harness[op.name] = {
          ms,
          rtMs,
          load: opLoad,
          warm,
          commands,
          rows,
          sent: [...sent],
        };
      }
      const directOf = timeDirect(timer, dbPath, jobs);
      for (const [name, directMs] of Object.entries(directOf)) {
        const h = harness[name]!;
        const overhead = (h.ms - directMs) / h.rtMs;
        if (replayed.includes(name)) {
          const replay = h.sent.filter((s) => s.args.query !== undefined);
          replays.push({
            n,
            name: name.replace(/^seq:/, ""),
            dbPath,
            file,
            sent: h.sent,
            job: job(name, 20, replay),
            jobName: name,
          });
        }
        console.log(
          `notes bench: ${n} notes, ${name.replace(/^(tx|seq):/, "")}: harness ${h.ms.toFixed(2)} ms ` +
            `(${h.commands} host commands, ${h.rows} rows/count), direct ${directMs.toFixed(3)} ms, ` +
            `overhead ${overhead.toFixed(1)} round trips of ${(h.rtMs * 1000).toFixed(0)} us (load ${h.load})`,
        );
        if (h.warm !== undefined) {
          const warm = h.warm;
          const sides = base ? ["harness", "base harness"] : ["harness"];
          sides.forEach((side, k) => {
            const overheads = warm.map((w) => (w.hosts[k]!.ms - w.directMs) / w.hosts[k]!.rtMs);
            console.log(
              `notes bench: ${n} notes, ${name}, warm: ${side} ${median(warm.map((w) => w.hosts[k]!.ms)).toFixed(3)} ms, ` +
                `direct ${median(warm.map((w) => w.directMs)).toFixed(3)} ms, overhead ${median(overheads).toFixed(2)} round trips ` +
                `(median of ${WARM_ROUNDS} rounds of 200, each against the round trips and SQLite alone ` +
                `beside it: ${overheads.map((o) => o.toFixed(2)).join(" ")}; round trip ` +
                `${(median(warm.map((w) => w.hosts[k]!.rtMs)) * 1000).toFixed(0)} us, load ${h.load})`,
            );
          });
          if (base) {
            const saved = warm.map((w) => w.hosts[1]!.ms - w.hosts[0]!.ms);
            console.log(
              `notes bench: ${n} notes, ${name}, warm: the base harness's read less this one's, per round: ` +
                `median ${(median(saved) * 1000).toFixed(0)} us (${saved.map((d) => (d * 1000).toFixed(0)).join(" ")})`,
            );
          }
        }
      }
      const shown = harness["seq:search-common-shown"]!.ms;
      console.log(
        `notes bench: ${n} notes, common-word search as shown (ids, then the first 50 rows): harness ` +
          `${shown.toFixed(2)} ms against the full-row search in SQLite alone ${directOf["search-common"]!.toFixed(2)} ms, ` +
          `ratio ${(shown / directOf["search-common"]!).toFixed(2)} (goal <= 2)`,
      );
      await closeDatabase();
    }
    await replayInWebView(timer, replays);
  } finally {
    await closeDatabase();
    await host.close();
    await base?.close();
    rmSync(dir, { recursive: true, force: true });
  }
});
