// The global set-up when port 3000 is already held by another process (this run's own fake
// server, or a listener of this test's when there is none): a second run must not adopt it.
import { execFile } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer, type Server } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, expect, it } from "vitest";

const LINE = "fake server: 127.0.0.1:3000 is already in use by another process";
let holder: Server | undefined;
const dir = mkdtempSync(join(tmpdir(), "pemra-taken-port-"));

beforeAll(async () => {
  const server = createServer();
  const taken = await new Promise<boolean>((resolve, reject) => {
    server.once("error", (err: NodeJS.ErrnoException) =>
      err.code === "EADDRINUSE" ? resolve(true) : reject(err),
    );
    server.listen(3000, "127.0.0.1", () => resolve(false));
  });
  if (!taken) holder = server;
});

afterAll(async () => {
  await new Promise((resolve) => (holder ? holder.close(resolve) : resolve(undefined)));
  rmSync(dir, { recursive: true, force: true });
});

interface JsonReport {
  testResults: { name: string; status: string; message: string; assertionResults: { status: string }[] }[];
}

it("fails only the tests that need the server, with one line naming the port", async () => {
  const report = join(dir, "report.json");
  const run = await new Promise<{ code: number | null; output: string }>((resolve) => {
    const child = execFile(
      process.execPath,
      [
        "node_modules/vitest/vitest.mjs",
        "run",
        "--config",
        "tests/fake-server/taken-port/vitest.config.ts",
        "--reporter=json",
        `--outputFile=${report}`,
      ],
      { env: { ...process.env, CI: "1" } },
      (_err, stdout, stderr) => resolve({ code: child.exitCode, output: stdout + stderr }),
    );
  });
  expect(run.code).toBe(1);
  expect(run.output.split("\n").filter((l) => l.includes(LINE))).toHaveLength(1);

  // A failed beforeAll fails the file with its error; its tests are then reported skipped.
  const files = (JSON.parse(readFileSync(report, "utf8")) as JsonReport).testResults.map((r) => ({
    file: r.name.split("/").pop(),
    status: r.status,
    names: r.message.includes(LINE),
    tests: r.assertionResults.map((a) => a.status),
  }));
  expect(files.sort((a, b) => a.file!.localeCompare(b.file!))).toEqual([
    { file: "needs-server.fixture.ts", status: "failed", names: true, tests: ["skipped"] },
    { file: "plain.fixture.ts", status: "passed", names: false, tests: ["passed"] },
  ]);

  // Whatever held the port is untouched: this run's own fake server still answers.
  if (!holder) {
    const ping = (await (await fetch("http://127.0.0.1:3000/__test/ping")).json()) as { fake?: string };
    expect(ping.fake).toBe("pemra");
  }
});
