// Ends the run's summary with every test that did not run and why, so that a run that passes
// never hides what it left out (a missing second implementation, a service the machine lacks).
import type { Reporter, TestModule } from "vitest/node";

const SHOWN = 30;

export default class SkippedReporter implements Reporter {
  onTestRunEnd(modules: ReadonlyArray<TestModule>): void {
    const lines: string[] = [];
    for (const module of modules) {
      for (const test of module.children.allTests("skipped")) {
        const result = test.result();
        const why =
          (result.state === "skipped" && result.note) ||
          (test.options.mode === "todo" ? "not written yet" : "skipped without a reason");
        lines.push(`  ${module.relativeModuleId} > ${test.fullName}: ${why}`);
      }
    }
    if (!lines.length) return;
    console.log(`\nSkipped tests (${lines.length}):`);
    for (const line of lines.slice(0, SHOWN)) console.log(line);
    if (lines.length > SHOWN) console.log(`  ... and ${lines.length - SHOWN} more`);
  }
}
