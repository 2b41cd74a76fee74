// Shrinking a 24-megapixel screenshot for a bug report inside WebKitGTK (its MiniBrowser driven by
// WebKitWebDriver, the engine of the host's web view): a screen of panels and text and a
// photograph-like picture, 6000 x 4000 each, as PNG sources. Prints the time of each (median of
// the rounds), what came out, the platform calls of the median round with their times, and the
// machine's load; the goal is 2 s. PEMRA_BASE_TREE=<an older
// checkout> adds that tree's shrinkScreenshot to the same page: old and new take turns on the same
// bytes each round (who goes first alternates), and the median of the rounds' new/old ratios is
// printed, which holds better than either time while the machine's load moves. The time after the
// engine has decoded the source (the shrinking's own share) is printed beside each.
// Needs Xvfb when no display is set. Prints figures; asserts nothing.
import { existsSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";
import { it } from "vitest";
import { bundleBenchPage } from "./webkit/bundle";
import type { TraceEvent } from "./webkit/shrinkTrace";
import { startMiniBrowser } from "../tests/e2e/miniBrowser";

const kinds = ["screen", "photo"];
const load = () =>
  loadavg()
    .map((l) => l.toFixed(1))
    .join(" ");
const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;

interface Shrunk {
  ms: number;
  sourceBytes: number;
  bytes: number;
  width: number;
  height: number;
  format: string;
  trace: TraceEvent[];
}

type Tree = "old" | "new";

async function measure(page: string, trees: Tree[], rounds: number) {
  const { driver, close } = await startMiniBrowser();
  try {
    await driver.get(`file://${page}`);
    await driver.manage().setTimeouts({ script: 600_000 });
    const out: Record<string, Record<Tree, Shrunk[]>> = {};
    for (const kind of kinds) {
      out[kind] = { old: [], new: [] };
      for (let i = 0; i < rounds; i++) {
        for (const tree of i % 2 === 0 ? trees : [...trees].reverse()) {
          out[kind][tree].push(
            (await driver.executeAsyncScript(
              "const done = arguments[arguments.length - 1]; window.benchShrink(arguments[0], arguments[1]).then(done, (e) => done({ error: String(e) }));",
              kind,
              tree,
            )) as Shrunk,
          );
        }
      }
    }
    return out;
  } finally {
    await close();
  }
}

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

function report(name: string, kind: string, list: Shrunk[]): void {
  const last = list.at(-1)!;
  if ("error" in last) {
    console.log(`screenshot bench: ${name}: ${kind}: failed: ${String((last as { error: unknown }).error)}`);
    return;
  }
  const ms = median(list.map((r) => r.ms));
  console.log(
    `screenshot bench: ${name}: ${kind} (${(last.sourceBytes / 1048576).toFixed(1)} MiB PNG, 6000 x 4000) ` +
      `shrunk in ${ms.toFixed(0)} ms [${list.map((r) => r.ms.toFixed(0)).join(", ")}] to ${last.format} ` +
      `${last.width} x ${last.height}, ${(last.bytes / 1048576).toFixed(2)} MiB; ` +
      `${(ms / 2000).toFixed(2)}x the goal of 2 s`,
  );
  const after = list.flatMap((r) => afterDecoding(r) ?? []);
  if (after.length === list.length) {
    console.log(
      `screenshot bench: ${name}: ${kind}: after the decoding ${median(after).toFixed(0)} ms ` +
        `[${after.map((ms) => ms.toFixed(0)).join(", ")}]`,
    );
  }
  // The engine's steps round by round: they swing with the load more than the rest, and not
  // always together.
  const steps = engineSteps.flatMap(([label, match]) => {
    const times = list.flatMap((r) => r.trace.find((e) => match(e.what, r))?.ms ?? []);
    return times.length === list.length
      ? [`${label} ${median(times).toFixed(0)} ms [${times.map((ms) => ms.toFixed(0)).join(", ")}]`]
      : [];
  });
  if (steps.length > 0) console.log(`screenshot bench: ${name}: ${kind}: ${steps.join("; ")}`);
  // The platform calls of the median round: where the time goes.
  const middle = list.find((r) => r.ms === ms)!;
  for (const e of middle.trace) {
    console.log(
      `screenshot bench: ${name}: ${kind}:   ${e.at.toFixed(0).padStart(5)} ms +${e.ms.toFixed(0).padStart(4)} ${e.what}`,
    );
  }
}

it("a 24-megapixel screenshot shrunk to the bug report's limit in WebKitGTK", async () => {
  console.log(`screenshot bench: load before ${load()}`);
  const base = process.env.PEMRA_BASE_TREE;
  // The base tree's shrinking, wherever that tree keeps it (before or after app/settings/ had
  // subfolders).
  const baseShrink = ["app/settings/bugReport/shrinkScreenshot.ts", "app/settings/shrinkScreenshot.ts"]
    .map((file) => (base ? join(base, file) : ""))
    .find((file) => file && existsSync(file));
  const alias = baseShrink ? [{ find: /^\.\/baseShrinkScreenshot$/, replacement: baseShrink }] : [];
  const page = join(await bundleBenchPage("shrinkPage.ts", alias), "index.html");
  const trees: Tree[] = baseShrink ? ["old", "new"] : ["new"];
  const rounds = Number(process.env.PEMRA_BENCH_ROUNDS ?? 3);
  const runs = await measure(page, trees, rounds);
  for (const kind of kinds) {
    for (const tree of trees) report(tree, kind, runs[kind]![tree]);
    if (!baseShrink) continue;
    const { old, new: now } = runs[kind]!;
    if ([...old, ...now].some((r) => "error" in r)) continue;
    const ratios = now.map((r, i) => r.ms / old[i]!.ms);
    console.log(
      `screenshot bench: ${kind}: new/old ${median(ratios).toFixed(2)} (median of the rounds' ratios ` +
        `[${ratios.map((r) => r.toFixed(2)).join(", ")}])`,
    );
    const after = now.map((r, i) => (afterDecoding(r) ?? NaN) / (afterDecoding(old[i]!) ?? NaN));
    if (after.every((r) => Number.isFinite(r)))
      console.log(
        `screenshot bench: ${kind}: after the decoding new/old ${median(after).toFixed(2)} ` +
          `[${after.map((r) => r.toFixed(2)).join(", ")}]`,
      );
  }
  console.log(`screenshot bench: load after ${load()}`);
});
