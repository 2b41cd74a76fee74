// Opening a large notebook: the desktop host launched on a local notebook of 10^4 notes, from the
// launch to the notes feed drawn (the first note card in the page), against a bare WebKitGTK
// window's first paint of the same built page, started alternately in one run (median of 5
// each). After the feed (or the bare paint) has settled, the proportional set size (PSS) of each
// process tree (the program and its web and network processes) is read from /proc; so is the
// idle host's, on an empty profile (the sign-in screen), 2 s after its first paint. The page's
// start-up steps (`performance.mark` names starting "startup:"), its load and its first paint are
// printed as times from the launch, and the bare window's load beside them (it fetches, compiles
// and runs the same script). PEMRA_BASE_APP=<another build/pemra> adds that binary's launches to
// the same rounds, so an older build can be measured back to back with this one;
// PEMRA_BENCH_ROUNDS sets the rounds (5). With the older build, each round's launches are printed
// and the median of the rounds' ratios of this build to it, for the whole launch and for the
// page's own part (its script's start to the feed drawn, and to its first paint); the two builds
// take turns going first.
// Beside the ratio of the medians it prints the median of each round's ratio to that round's bare
// launch, which moves less with the machine's load.
// Needs a display (bash scripts/bench.sh runs it under Xvfb) and a Secret Service (it starts its
// own session services). Prints figures; asserts nothing.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import path from "node:path";
import { test } from "vitest";

import { appPath, makeProfile, repoRoot } from "../tests/e2e/app";
import { markReleaseNotesSeen, seedLocalNotebook } from "../tests/e2e/seed";
import { startServices } from "../tests/e2e/services";
import { onBenchReports } from "./webkit/benchReports";

const barePath = path.join(repoRoot, "build", "pemra-bench-bare");
const pageDir = path.join(repoRoot, "build", "page");
const rounds = Number(process.env.PEMRA_BENCH_ROUNDS ?? 5);
const settleMs = 2000;

// Runs in the page at the end of its load: "paint" after the first frames, "feed" once a note
// card is in the document (only the host's page gets that far), each with the page's own load
// (the bare window's too, which loads and runs the same script) and the start-up marks so far.
const pageScript = `
(() => {
  const report = (m) => window.webkit.messageHandlers.pemraBench.postMessage(m);
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  const marks = () => {
    const list = performance.getEntriesByType("mark")
      .filter((m) => m.name.startsWith("startup:"))
      .map((m) => [m.name, performance.timeOrigin + m.startTime]);
    const nav = performance.getEntriesByType("navigation")[0];
    if (nav) for (const key of ["fetchStart", "responseEnd", "domContentLoadedEventEnd", "loadEventEnd"])
      list.push(["page:" + key, performance.timeOrigin + nav[key]]);
    for (const p of performance.getEntriesByType("paint"))
      list.push(["page:" + p.name, performance.timeOrigin + p.startTime]);
    return list;
  };
  (async () => {
    if (document.readyState !== "complete") await new Promise((r) => addEventListener("load", r, { once: true }));
    await frame(); await frame();
    report({ event: "paint", marks: marks() });
  })();
  (async () => {
    while (!document.querySelector("[data-note-id]")) await frame();
    await frame();
    report({ event: "feed", marks: marks() });
  })();
})();`;

interface Launch {
  /** Launch to the awaited event, in ms. */
  ms: number;
  pssKiB: number;
  /** The page's marks, as ms from the launch. */
  marks: [string, number][];
}

function children(): Map<number, number[]> {
  const tree = new Map<number, number[]>();
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      tree.set(ppid, [...(tree.get(ppid) ?? []), Number(name)]);
    } catch {
      // gone meanwhile
    }
  }
  return tree;
}

/** PSS of `pid` and everything below it, in KiB. */
function treePss(pid: number): number {
  const tree = children();
  let total = 0;
  const todo = [pid];
  while (todo.length > 0) {
    const p = todo.pop()!;
    try {
      const m = /^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${p}/smaps_rollup`, "utf8"));
      total += Number(m?.[1] ?? 0);
    } catch {
      // gone meanwhile
    }
    todo.push(...(tree.get(p) ?? []));
  }
  return total;
}

function launch(
  binary: string,
  args: string[],
  env: Record<string, string | undefined>,
  want: "paint" | "feed",
): Promise<Launch> {
  const start = Date.now();
  const child = spawn(binary, args, { env, stdio: ["ignore", "pipe", "ignore"] });
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      reject(new Error(`${binary} did not report ${want}`));
    }, 90_000);
    onBenchReports(child.stdout, (report) => {
      if (report.event !== want) return;
      clearTimeout(timer);
      const marks = (report.marks as [string, number][] | undefined) ?? [];
      setTimeout(() => {
        const pssKiB = treePss(child.pid!);
        child.kill("SIGTERM");
        child.on("exit", () =>
          resolve({ ms: report.at - start, pssKiB, marks: marks.map(([name, at]) => [name, at - start]) }),
        );
      }, settleMs);
    });
  });
}

/** The median time from the launch of each mark the launches reported. */
function printMarks(name: string, list: Launch[]): void {
  const names = [...new Set(list.flatMap((r) => r.marks.map(([n]) => n)))];
  for (const mark of names) {
    const at = list.map((r) => r.marks.find(([n]) => n === mark)?.[1]).filter((v) => v !== undefined);
    console.log(`startup bench: ${name}:   ${mark.padEnd(32)} ${median(at).toFixed(0).padStart(6)} ms`);
  }
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;
const load = () =>
  loadavg()
    .map((l) => l.toFixed(1))
    .join(" ");

test("launch to the notes feed drawn, 10^4 notes, against a bare web view's first paint", async () => {
  const profile = makeProfile();
  const idleProfile = makeProfile();
  const services = await startServices(profile.env, false);
  const dir = mkdtempSync(path.join(tmpdir(), "pemra-startup-bench-"));
  const script = path.join(dir, "bench.js");
  writeFileSync(script, pageScript);
  try {
    const device = { profile, services };
    await seedLocalNotebook(device, { notes: 10_000, days: 365 });
    await markReleaseNotesSeen(device);
    const env = {
      ...process.env,
      ...profile.env,
      DBUS_SESSION_BUS_ADDRESS: services.bus,
      PEMRA_TEST_SEAMS: "1",
      PEMRA_BENCH_SCRIPT: script,
    };
    const idleEnv = { ...env, ...idleProfile.env };
    const binaries: [string, string][] = [["host", appPath()]];
    const base = process.env.PEMRA_BASE_APP;
    if (base && existsSync(base)) binaries.push(["base", base]);
    const runs: Record<string, Launch[]> = { bare: [] };
    for (const [name] of binaries) {
      runs[name] = [];
      runs[`${name} idle`] = [];
    }
    console.log(`startup bench: load before ${load()}`);
    // One launch of each first, so that every measured one finds the files in the page cache.
    for (const [, binary] of binaries) await launch(binary, [], env, "feed");
    for (let i = 0; i < rounds; i++) {
      runs.bare!.push(await launch(barePath, [pageDir], env, "paint"));
      // With an older build beside this one, the two take turns going first after the bare launch.
      for (const [name, binary] of i % 2 === 0 ? binaries : [...binaries].reverse()) {
        runs[name]!.push(await launch(binary, [], env, "feed"));
        runs[`${name} idle`]!.push(await launch(binary, [], idleEnv, "paint"));
      }
    }
    const bare = runs.bare!;
    const bareMs = median(bare.map((r) => r.ms));
    const barePss = median(bare.map((r) => r.pssKiB));
    console.log(
      `startup bench: bare web view first paint ${bareMs} ms, PSS ${(barePss / 1024).toFixed(0)} MiB`,
    );
    printMarks("bare", bare);
    for (const [name] of binaries) {
      const list = runs[name]!;
      const ms = median(list.map((r) => r.ms));
      const pss = median(list.map((r) => r.pssKiB));
      // Each round's launch against the bare one just before it: steadier while the load moves.
      const paired = median(list.map((r, i) => r.ms / bare[i]!.ms));
      console.log(
        `startup bench: ${name}: launch to feed drawn ${ms} ms, ratio ${(ms / bareMs).toFixed(2)} ` +
          `(goal <= 1.3), median of the rounds' ratios ${paired.toFixed(2)}; PSS ${(pss / 1024).toFixed(0)} MiB, ` +
          `bare + ${((pss - barePss) / 1024).toFixed(0)} MiB (goal <= bare + 64)`,
      );
      const idle = median(runs[`${name} idle`]!.map((r) => r.pssKiB));
      console.log(
        `startup bench: ${name}: idle on the sign-in screen PSS ${(idle / 1024).toFixed(0)} MiB, ` +
          `bare + ${((idle - barePss) / 1024).toFixed(0)} MiB`,
      );
      printMarks(name, list);
    }
    if (runs.base) {
      // Each round's host launch against the older build's of the same round.
      const host = runs.host!.map((r) => r.ms);
      const older = runs.base.map((r) => r.ms);
      const ratios = host.map((ms, i) => ms / older[i]!);
      console.log(`startup bench: rounds (ms): bare ${bare.map((r) => r.ms).join(" ")}`);
      console.log(`startup bench: rounds (ms): host ${host.join(" ")}`);
      console.log(`startup bench: rounds (ms): base ${older.join(" ")}`);
      console.log(
        `startup bench: host against base: median of the rounds' ratios ${median(ratios).toFixed(3)}`,
      );
      // The page's own part, from its script's start to the feed drawn: the launch before it (the
      // processes, the page's fetch and compile) is the same work for both builds and most of
      // what moves with the machine's load.
      const mark = (r: Launch, name: string) => r.marks.find(([n]) => n === name)?.[1];
      const pagePart = (r: Launch) => r.ms - (mark(r, "startup:script") ?? 0);
      // Each round's part of both builds, then their medians and the median of the rounds' ratios.
      const [hostRuns, olderRuns] = [runs.host!, runs.base];
      const comparePart = (what: string, part: (r: Launch) => number) => {
        const hostPart = hostRuns.map(part);
        const olderPart = olderRuns.map(part);
        console.log(
          `startup bench: rounds (ms): host ${what} ${hostPart.map((v) => v.toFixed(0)).join(" ")}`,
        );
        console.log(
          `startup bench: rounds (ms): base ${what} ${olderPart.map((v) => v.toFixed(0)).join(" ")}`,
        );
        console.log(
          `startup bench: host against base, ${what}: medians ${median(hostPart).toFixed(0)} ms and ` +
            `${median(olderPart).toFixed(0)} ms, median of the rounds' ratios ` +
            `${median(hostPart.map((v, i) => v / olderPart[i]!)).toFixed(3)}`,
        );
      };
      comparePart("script to feed", pagePart);
      // The same part up to the page's first paint, which already has the feed's cards: the feed's
      // report waits for two frames more, which the work started once the first screen is up
      // moves.
      comparePart(
        "script to first paint",
        (r) => (mark(r, "page:first-contentful-paint") ?? Number.NaN) - (mark(r, "startup:script") ?? 0),
      );
    }
    console.log(`startup bench: load after ${load()}`);
  } finally {
    await services.stop();
    profile.remove();
    idleProfile.remove();
  }
});
