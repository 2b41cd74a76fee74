// The desktop host against a bare WebKitGTK window showing the same built page, from one run:
//   (a) cold start to the page's first paint (median of 5 starts each),
//   (b) 2,000 small commands one after another against raw script-message round trips (host and
//       bare runs alternated, the ratio of each pair, since the figure moves with the load),
//   (c) the same command as a fetch of the command scheme with and without the page-load header,
//       rounds interleaved in one page,
//   (d) a 5 MiB raw body from the page to the host, and 5 MiB of bytes from the host to the page,
//   (e) the same bytes both ways on the bare web view, whose scheme answers them from memory: the
//       engine's part alone, which (d) is printed against; with a Blob read back and a new array
//       filled in the host's page, the page's own ways to 5 MiB.
// Needs a display: bash scripts/bench.sh runs it under Xvfb. Prints figures; asserts nothing.
// PEMRA_BENCH_HOST names another host binary to measure (an older build, say).
import { spawn } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import path from "node:path";
import { test } from "vitest";

import { appPath, makeProfile, repoRoot } from "../tests/e2e/app";
import { onBenchReports, type BenchReport } from "./webkit/benchReports";

const barePath = path.join(repoRoot, "build", "pemra-bench-bare");
const pageDir = path.join(repoRoot, "build", "page");
const hostPath = process.env.PEMRA_BENCH_HOST ?? appPath();

// Runs in the page at the end of its load; reports through the pemraBench message handler.
const pageScript = (mode: "startup" | "calls" | "bytes") => `
(async () => {
  const report = (m) => window.webkit.messageHandlers.pemraBench.postMessage(m);
  if (document.readyState !== "complete") await new Promise((r) => addEventListener("load", r, { once: true }));
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  report({ event: "paint" });
  const mode = ${JSON.stringify(mode)};
  if (mode === "startup") return;
  // Let the page's own start-up settle first: its commands would compete with the figures.
  await new Promise((r) => setTimeout(r, 2000));
  const invoke = window.__pemraInvoke;
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const time = async (n, call) => {
    const t0 = performance.now();
    for (let i = 0; i < n; i++) await call(i);
    return performance.now() - t0;
  };
  if (mode === "calls") {
    const call = invoke
      ? (i) => invoke("plugin:echo|echo", { i })
      : (i) => window.webkit.messageHandlers.bench.postMessage({ i });
    await time(200, call);
    report({ event: "calls", calls: await time(2000, call) });
    return;
  }
  const MiB = 1024 * 1024;
  const big = new Uint8Array(5 * MiB).map((_, i) => i & 255);
  const sameLength = (got) => {
    if (got.length !== big.length) throw new Error("short read");
  };
  const withHeader = [], without = [];
  let upOnce, downOnce;
  if (invoke) {
    const load = await (await fetch("pemra-ipc://localhost/", { method: "POST" })).text();
    const url = "pemra-ipc://localhost/" + encodeURIComponent("plugin:echo|echo");
    const fetched = (header) => async (i) => {
      const headers = { "Content-Type": "application/json" };
      if (header) headers["Pemra-Page-Load"] = load;
      return (await fetch(url, { method: "POST", headers, body: JSON.stringify({ i }) })).json();
    };
    await time(200, fetched(true));
    for (let k = 0; k < 5; k++) {
      withHeader.push(await time(400, fetched(true)));
      without.push(await time(400, fetched(false)));
    }
    const file = (await invoke("plugin:path|resolve_directory", { directory: 14 })) + "/bench-5mib.bin";
    await invoke("plugin:fs|write_file", big, { headers: { path: encodeURIComponent(file), options: "{}" } });
    upOnce = () => invoke("plugin:echo|echo_request", big);
    downOnce = async () => sameLength(await invoke("plugin:fs|read_file", { path: file }));
  } else {
    // The bare web view answers the same bytes with nothing but the scheme in between.
    upOnce = async () => {
      const body = { method: "POST", headers: { "Content-Type": "application/octet-stream" }, body: big };
      const got = await (await fetch("bare://localhost/__sink?n=" + big.length, body)).text();
      if (Number(got) !== big.length) throw new Error("short body");
    };
    downOnce = async () => {
      const response = await fetch("bare://localhost/__bytes/" + big.length, { method: "POST" });
      sameLength(new Uint8Array(await response.arrayBuffer()));
    };
  }
  const up = [], down = [], blob = [], fresh = [];
  for (let k = 0; k < 5; k++) {
    up.push(await time(1, upOnce));
    down.push(await time(1, downOnce));
    // The engine's own ways to 5 MiB in this page: a Blob read back, and a new array filled.
    if (k < 3) blob.push(await time(1, async () => sameLength(new Uint8Array(await new Blob([big]).arrayBuffer()))));
    fresh.push(await time(1, () => new Uint8Array(big.length).fill(1)));
  }
  report({ event: "bytes", withHeader: median(withHeader), without: median(without), up, down, blob, fresh });
})();`;

interface Report extends BenchReport {
  calls?: number;
  withHeader?: number;
  without?: number;
  up?: number[];
  down?: number[];
  blob?: number[];
  fresh?: number[];
}

function runOnce(
  which: "host" | "bare",
  mode: "startup" | "calls" | "bytes",
): Promise<{ start: number; reports: Report[] }> {
  const dir = mkdtempSync(path.join(tmpdir(), "pemra-bench-"));
  const script = path.join(dir, "bench.js");
  writeFileSync(script, pageScript(mode));
  const profile = makeProfile();
  const env = { ...process.env, ...profile.env, PEMRA_TEST_SEAMS: "1", PEMRA_BENCH_SCRIPT: script };
  const start = Date.now();
  const child =
    which === "host" ? spawn(hostPath, [], { env }) : spawn(barePath, [pageDir], { env: { ...env } });
  const want = mode === "startup" ? "paint" : mode;
  return new Promise((resolve, reject) => {
    const reports: Report[] = [];
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      reject(new Error(`${which} did not report ${want}`));
    }, 120_000);
    onBenchReports(child.stdout, (report) => {
      reports.push(report);
      if (report.event !== want) return;
      clearTimeout(timer);
      child.kill("SIGTERM");
      child.on("exit", () => {
        profile.remove();
        resolve({ start, reports });
      });
    });
  });
}

const median = (xs: number[]) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)]!;
const load = () => `load average ${loadavg().map((l) => l.toFixed(2)).join(" ")}`;
const report = async (which: "host" | "bare", mode: "calls" | "bytes") =>
  (await runOnce(which, mode)).reports.find((r) => r.event === mode)!;

test("host against a bare web view", async () => {
  console.log(`host bridge: ${hostPath}; ${load()}`);
  const paint = { host: [] as number[], bare: [] as number[] };
  for (let i = 0; i < 5; i++) {
    for (const which of ["bare", "host"] as const) {
      const { start, reports } = await runOnce(which, "startup");
      paint[which].push(reports.find((r) => r.event === "paint")!.at - start);
    }
  }
  const [ph, pb] = [median(paint.host), median(paint.bare)];
  console.log(
    `(a) cold start to first paint: host ${ph} ms, bare web view ${pb} ms, ratio ${(ph / pb).toFixed(2)}`,
  );
  const pairs: { host: number; bare: number }[] = [];
  for (let i = 0; i < 5; i++) {
    const host = (await report("host", "calls")).calls!;
    const bare = (await report("bare", "calls")).calls!;
    pairs.push({ host, bare });
  }
  const ratios = pairs.map((p) => p.host / p.bare);
  console.log(
    `(b) 2000 small commands in sequence against raw script messages, pairs of runs ` +
      `[${pairs.map((p) => `${p.host.toFixed(0)}/${p.bare.toFixed(0)} ms`).join(", ")}]: ` +
      `ratio ${median(ratios).toFixed(2)} (median; ${Math.min(...ratios).toFixed(2)}-` +
      `${Math.max(...ratios).toFixed(2)}; target <= 1.5); ${load()}`,
  );
  // Host and bare runs alternate, since the byte figures move with the load; each run's five
  // transfers each way all count.
  const runs = { host: [] as Report[], bare: [] as Report[] };
  for (let i = 0; i < 3; i++) {
    for (const which of i % 2 ? (["bare", "host"] as const) : (["host", "bare"] as const))
      runs[which].push(await report(which, "bytes"));
  }
  const all = (which: "host" | "bare", field: "up" | "down" | "blob" | "fresh") =>
    median(runs[which].flatMap((r) => r[field]!));
  const bytes = runs.host[0]!;
  console.log(
    `(c) 400 echo commands fetched on the command scheme: with the page-load header ` +
      `${bytes.withHeader!.toFixed(0)} ms, without ${bytes.without!.toFixed(0)} ms, ratio ` +
      `${(bytes.withHeader! / bytes.without!).toFixed(2)}`,
  );
  const rate = (ms: number) => `${ms.toFixed(0)} ms (${(5000 / ms).toFixed(0)} MiB/s)`;
  const [up, down] = [all("host", "up"), all("host", "down")];
  const [bareUp, bareDown] = [all("bare", "up"), all("bare", "down")];
  console.log(
    `(d) 5 MiB raw body to the host: ${rate(up)}; 5 MiB of bytes from the host ` +
      `(read_file): ${rate(down)}; target >= 200 MiB/s (medians of 15 each); ${load()}`,
  );
  console.log(
    `(e) the engine's part, the same bytes in the same page on the bare web view (its scheme ` +
      `answering from memory through the host's reply stream): body ${rate(bareUp)}, reply ` +
      `${rate(bareDown)}; the host against it: body ${(up / bareUp).toFixed(2)}x, reply ` +
      `${(down / bareDown).toFixed(2)}x. In the host's page: a 5 MiB Blob read back ` +
      `${all("host", "blob").toFixed(0)} ms, a new 5 MiB array filled ` +
      `${all("host", "fresh").toFixed(0)} ms; ${load()}`,
  );
});
