// Shrinking a 24-megapixel screenshot for a bug report as the user gets it: in the application's own
// window (the real host, build/pemra or PEMRA_BENCH_HOST, driven by WebKitWebDriver), the page
// hands the bytes to the host's shrink, as the bug report dialog does; timed from the bytes in the
// page to the screenshot returned. Beside it, in the same run, the page's own shrink inside
// WebKitGTK's MiniBrowser (the engine of the web view, no host): this tree's, or with
// PEMRA_BASE_TREE=<an older checkout> that tree's (the way the window shrank before the host did).
// Sources: a screen of panels and text and a photograph-like picture, 6000 x 4000 PNGs drawn by
// the engine's canvas. Each round runs the window and the MiniBrowser back to back on the same
// bytes (who goes first alternates), with the 1-minute load; printed are the medians of the rounds
// (PEMRA_BENCH_ROUNDS, default 5), what came out, the median of the rounds' window/page ratios,
// the page's engine steps and platform calls, and the host's peak resident memory over each
// source's rounds against its resident size before them. The goal is 2 s in the window.
// Needs Xvfb when no display is set. Prints figures; asserts nothing.
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";
import type { WebDriver } from "selenium-webdriver";
import { it } from "vitest";
import { appPath, makeProfile, startDriverSession, type DriverSession } from "../tests/e2e/app";
import { processesOf } from "../tests/e2e/appProcesses";
import { startMiniBrowser } from "../tests/e2e/miniBrowser";
import { bundleBenchPage } from "./webkit/bundle";
import type { TraceEvent } from "./webkit/shrinkTrace";

const kinds = ["screen", "photo"];
const load1 = () => loadavg()[0]!;
const load = () =>
  loadavg()
    .map((l) => l.toFixed(1))
    .join(" ");
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;
const list = (xs: number[], digits = 0) => `[${xs.map((x) => x.toFixed(digits)).join(", ")}]`;

interface Shrunk {
  ms: number;
  sourceBytes: number;
  bytes: number;
  width: number;
  height: number;
  format: string;
  trace: TraceEvent[];
  /** The 1-minute load as the round ran. */
  load: number;
}

type Side = "window" | "page";

const runScript = (driver: WebDriver, call: string, ...args: string[]) =>
  driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1]; ${call}.then(done, (e) => done({ error: String(e) }));`,
    ...args,
  ) as Promise<Shrunk>;

/** The host's resident memory in MiB: now and at its peak since the last reset. */
function hostMemory(pid: number): { rss: number; peak: number } {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const kib = (field: string) => Number(new RegExp(`^${field}:\\s+(\\d+)`, "m").exec(status)![1]) / 1024;
  return { rss: kib("VmRSS"), peak: kib("VmHWM") };
}

/** Starts the peak over (it is the process's lifetime peak otherwise). */
const resetPeak = (pid: number) => writeFileSync(`/proc/${pid}/clear_refs`, "5");

/**
 * What the shrinking itself spent once the engine had the pixels (the source's loading and decoding
 * are the engine's, and swing most with the machine's load); undefined where it never decoded.
 */
function afterDecoding(r: Shrunk): number | undefined {
  const decoded = r.trace.find((e) => e.what === "image decode()");
  return decoded ? r.ms - decoded.at - decoded.ms : undefined;
}

/** The engine's own steps before the shrinking proper, in each round's trace. */
const engineSteps: [string, (what: string, r: Shrunk) => boolean][] = [
  ["the source's blob", (what, r) => what === `new Blob ${(r.sourceBytes / 1048576).toFixed(2)} MiB`],
  ["image load", (what) => what.startsWith("image load ")],
  ["decode()", (what) => what === "image decode()"],
];

function report(name: string, kind: string, rounds: Shrunk[]): void {
  const last = rounds.at(-1)!;
  if ("error" in last) {
    console.log(`screenshot bench: ${name}: ${kind}: failed: ${String((last as { error: unknown }).error)}`);
    return;
  }
  const ms = median(rounds.map((r) => r.ms));
  console.log(
    `screenshot bench: ${name}: ${kind} (${(last.sourceBytes / 1048576).toFixed(1)} MiB PNG, 6000 x 4000) ` +
      `shrunk in ${ms.toFixed(0)} ms ${list(rounds.map((r) => r.ms))} at load ${list(
        rounds.map((r) => r.load),
        1,
      )} ` +
      `to ${last.format} ${last.width} x ${last.height}, ${last.bytes} bytes; ` +
      `${(ms / 2000).toFixed(2)}x the goal of 2 s`,
  );
  const after = rounds.flatMap((r) => afterDecoding(r) ?? []);
  if (after.length === rounds.length) {
    console.log(
      `screenshot bench: ${name}: ${kind}: after the decoding ${median(after).toFixed(0)} ms ${list(after)}`,
    );
  }
  // The engine's steps round by round: they swing with the load more than the rest, and not
  // always together.
  const steps = engineSteps.flatMap(([label, match]) => {
    const times = rounds.flatMap((r) => r.trace.find((e) => match(e.what, r))?.ms ?? []);
    return times.length === rounds.length ? [`${label} ${median(times).toFixed(0)} ms ${list(times)}`] : [];
  });
  if (steps.length > 0) console.log(`screenshot bench: ${name}: ${kind}: ${steps.join("; ")}`);
  // The platform calls of the median round: where the time goes.
  const middle = rounds.find((r) => r.ms === ms)!;
  for (const e of middle.trace) {
    console.log(
      `screenshot bench: ${name}: ${kind}:   ${e.at.toFixed(0).padStart(5)} ms +${e.ms.toFixed(0).padStart(4)} ${e.what}`,
    );
  }
}

/** The application's window with the bench's page code in its page; null without a host binary. */
async function openWindow(): Promise<{ session: DriverSession; pid: number; close(): Promise<void> } | null> {
  const binary = process.env.PEMRA_BENCH_HOST ?? appPath();
  if (!existsSync(binary)) return null;
  const script = readFileSync(join(await bundleBenchPage("hostShrinkPage.ts"), "bench.js"), "utf8");
  const profile = makeProfile();
  const session = await startDriverSession(profile.env, binary);
  await session.pageReady();
  await session.driver.manage().setTimeouts({ script: 600_000 });
  await session.driver.executeScript(script);
  return {
    session,
    pid: processesOf(profile.root).host,
    async close() {
      await session.close();
      profile.remove();
    },
  };
}

it("a 24-megapixel screenshot shrunk to the bug report's limit: the host in the window, the page in WebKitGTK", async () => {
  console.log(`screenshot bench: load before ${load()}`);
  const base = process.env.PEMRA_BASE_TREE;
  // The base tree's shrinking, wherever that tree keeps it (before or after app/settings/ had
  // subfolders).
  const baseShrink = ["app/settings/bugReport/shrinkScreenshot.ts", "app/settings/shrinkScreenshot.ts"]
    .map((file) => (base ? join(base, file) : ""))
    .find((file) => file && existsSync(file));
  const alias = baseShrink ? [{ find: /^\.\/baseShrinkScreenshot$/, replacement: baseShrink }] : [];
  const pageName = baseShrink
    ? `the page's own shrink of ${base} in MiniBrowser`
    : "the page's own shrink in MiniBrowser";
  const page = join(await bundleBenchPage("shrinkPage.ts", alias), "index.html");
  const rounds = Number(process.env.PEMRA_BENCH_ROUNDS ?? 5);

  const browser = await startMiniBrowser();
  const window = await openWindow();
  try {
    await browser.driver.get(`file://${page}`);
    await browser.driver.manage().setTimeouts({ script: 600_000 });
    if (!window) console.log(`screenshot bench: the window: not measured (no host binary at ${appPath()})`);
    const sides: Side[] = window ? ["window", "page"] : ["page"];
    const shrink = async (side: Side, kind: string): Promise<Shrunk> => {
      const at = load1();
      const r =
        side === "window"
          ? await runScript(window!.session.driver, "window.benchHostShrink(arguments[0])", kind)
          : await runScript(
              browser.driver,
              "window.benchShrink(arguments[0], arguments[1])",
              kind,
              baseShrink ? "old" : "new",
            );
      return { ...r, load: at };
    };
    for (const kind of kinds) {
      const runs: Record<Side, Shrunk[]> = { window: [], page: [] };
      const before = window ? hostMemory(window.pid) : undefined;
      if (window) resetPeak(window.pid);
      for (let i = 0; i < rounds; i++) {
        for (const side of i % 2 === 0 ? sides : [...sides].reverse())
          runs[side].push(await shrink(side, kind));
      }
      if (window) {
        report("the host's shrink in the window", kind, runs.window);
        const { peak } = hostMemory(window.pid);
        console.log(
          `screenshot bench: the window: ${kind}: the host's peak resident memory over the rounds ` +
            `${peak.toFixed(0)} MiB, ${(peak - before!.rss).toFixed(0)} MiB over its ${before!.rss.toFixed(0)} MiB before them`,
        );
      }
      report(pageName, kind, runs.page);
      if (!window || [...runs.window, ...runs.page].some((r) => "error" in r)) continue;
      const ratios = runs.window.map((r, i) => r.ms / runs.page[i]!.ms);
      const medians = median(runs.window.map((r) => r.ms)) / median(runs.page.map((r) => r.ms));
      console.log(
        `screenshot bench: ${kind}: window/page ${medians.toFixed(2)} (ratio of the medians); ` +
          `median of the rounds' ratios ${median(ratios).toFixed(2)} ${list(ratios, 2)}`,
      );
    }
  } finally {
    await window?.close();
    await browser.close();
  }
  console.log(`screenshot bench: load after ${load()}`);
});
