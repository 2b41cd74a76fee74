// The desktop host against a bare WebKitGTK window showing the same built page, from one run:
//   (a) cold start to the page's first paint (median of 5 starts each),
//   (b) 2,000 small commands one after another against raw script-message round trips,
//   (c) a 5 MiB raw body from the page to the host.
// Needs a display: bash scripts/bench.sh runs it under Xvfb. Prints figures; asserts nothing.
import { spawn } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { test } from "vitest";

import { appPath, makeProfile, repoRoot } from "../tests/e2e/app";

const barePath = path.join(repoRoot, "build", "pemra-bench-bare");
const pageDir = path.join(repoRoot, "build", "page");

// Runs in the page at the end of its load; reports through the pemraBench message handler.
const pageScript = (mode: "startup" | "calls") => `
(async () => {
  const report = (m) => window.webkit.messageHandlers.pemraBench.postMessage(m);
  if (document.readyState !== "complete") await new Promise((r) => addEventListener("load", r, { once: true }));
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  report({ event: "paint" });
  if (${JSON.stringify(mode)} !== "calls") return;
  const host = !!window.__pemraInvoke;
  const call = host
    ? (i) => window.__pemraInvoke("plugin:echo|echo", { i })
    : (i) => window.webkit.messageHandlers.bench.postMessage({ i });
  for (let i = 0; i < 200; i++) await call(i);
  let t0 = performance.now();
  for (let i = 0; i < 2000; i++) await call(i);
  const calls = performance.now() - t0;
  let upload = null;
  if (host) {
    const big = new Uint8Array(5 * 1024 * 1024).map((_, i) => i & 255);
    const times = [];
    for (let k = 0; k < 3; k++) {
      t0 = performance.now();
      await window.__pemraInvoke("plugin:echo|echo_request", big);
      times.push(performance.now() - t0);
    }
    upload = times.sort((a, b) => a - b)[1];
  }
  report({ event: "calls", calls, upload });
})();`;

interface Report {
  at: number;
  event: string;
  calls?: number;
  upload?: number | null;
}

function runOnce(
  which: "host" | "bare",
  mode: "startup" | "calls",
): Promise<{ start: number; reports: Report[] }> {
  const dir = mkdtempSync(path.join(tmpdir(), "pemra-bench-"));
  const script = path.join(dir, "bench.js");
  writeFileSync(script, pageScript(mode));
  const profile = makeProfile();
  const env = { ...process.env, ...profile.env, PEMRA_TEST_SEAMS: "1", PEMRA_BENCH_SCRIPT: script };
  const start = Date.now();
  const child =
    which === "host" ? spawn(appPath(), [], { env }) : spawn(barePath, [pageDir], { env: { ...env } });
  const want = mode === "calls" ? "calls" : "paint";
  return new Promise((resolve, reject) => {
    const reports: Report[] = [];
    let buffer = "";
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      reject(new Error(`${which} did not report ${want}`));
    }, 120_000);
    child.stdout.on("data", (chunk: Buffer) => {
      buffer += chunk.toString("utf8");
      for (let nl = buffer.indexOf("\n"); nl >= 0; nl = buffer.indexOf("\n")) {
        const line = buffer.slice(0, nl);
        buffer = buffer.slice(nl + 1);
        const m = /^bench (\d+) (.*)$/.exec(line);
        if (!m) continue;
        const report = { at: Number(m[1]), ...(JSON.parse(m[2]!) as Omit<Report, "at">) };
        reports.push(report);
        if (report.event === want) {
          clearTimeout(timer);
          child.kill("SIGTERM");
          child.on("exit", () => {
            profile.remove();
            resolve({ start, reports });
          });
        }
      }
    });
  });
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;

test("host against a bare web view", async () => {
  const paint = { host: [] as number[], bare: [] as number[] };
  for (let i = 0; i < 5; i++) {
    for (const which of ["bare", "host"] as const) {
      const { start, reports } = await runOnce(which, "startup");
      paint[which].push(reports.find((r) => r.event === "paint")!.at - start);
    }
  }
  const host = (await runOnce("host", "calls")).reports.find((r) => r.event === "calls")!;
  const bare = (await runOnce("bare", "calls")).reports.find((r) => r.event === "calls")!;
  const [ph, pb] = [median(paint.host), median(paint.bare)];
  console.log(
    `(a) cold start to first paint: host ${ph} ms, bare web view ${pb} ms, ratio ${(ph / pb).toFixed(2)}`,
  );
  console.log(
    `(b) 2000 small commands in sequence: host ${host.calls!.toFixed(0)} ms, raw script messages ` +
      `${bare.calls!.toFixed(0)} ms, ratio ${(host.calls! / bare.calls!).toFixed(2)}`,
  );
  const up = host.upload!;
  console.log(`(c) 5 MiB raw body to the host: ${up.toFixed(0)} ms (${(5000 / up).toFixed(0)} MiB/s)`);
});
