// The reports a bench page sends through window.webkit.messageHandlers.pemraBench, which the host
// (and the bare web view) print as "bench <epoch ms> <JSON>" lines on standard output.
import type { Readable } from "node:stream";

export interface BenchReport {
  /** When the program printed it, in epoch ms. */
  at: number;
  event: string;
  [field: string]: unknown;
}

/** Calls `onReport` with each report line of `stdout`, in order; other lines are skipped. */
export function onBenchReports(stdout: Readable, onReport: (report: BenchReport) => void): void {
  let buffer = "";
  stdout.on("data", (chunk: Buffer) => {
    if (process.env.PEMRA_BENCH_TRACE) process.stderr.write(chunk);
    buffer += chunk.toString("utf8");
    for (let nl = buffer.indexOf("\n"); nl >= 0; nl = buffer.indexOf("\n")) {
      const line = buffer.slice(0, nl);
      buffer = buffer.slice(nl + 1);
      const m = /^bench (\d+) (.*)$/.exec(line);
      if (m) onReport({ ...(JSON.parse(m[2]!) as { event: string }), at: Number(m[1]) });
    }
  });
}
