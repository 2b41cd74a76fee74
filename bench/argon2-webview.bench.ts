// Argon2id at the default parameters in the application's own web view (the real host, driven by
// WebKitWebDriver) against the argon2 command with 4 lanes, rounds interleaved in one run: the
// host's function (the one the application installs) and, for comparison, hash-wasm in the page.
// Prints the best of each with the machine's load; asserts nothing.
// Run under a display: scripts/headless.sh npx vitest run --config bench/vitest.config.ts
import { loadavg } from "node:os";
import { it } from "vitest";
import { argon2CommandBest } from "./webkit/command";
import { inHostPage, noHost } from "./webkit/hostPage";

const ROUNDS = 7;

type Result = { times: number[]; hash: string };

it("Argon2id, 64 MiB, t=3, p=4: the host's web view vs the argon2 command", async () => {
  const results = await inHostPage("argon2Page.ts", async (driver) => {
    const run = (implementation: string) =>
      driver.executeAsyncScript(
        "const done = arguments[arguments.length - 1]; window.benchArgon2(1, arguments[0]).then(done);",
        implementation,
      ) as Promise<Result>;
    const out = { host: [] as Result[], wasm: [] as Result[], command: [] as { ms: number; hash: string }[] };
    for (let i = 0; i < ROUNDS; i++) {
      out.host.push(await run("host"));
      out.command.push(argon2CommandBest(1));
      out.wasm.push(await run("wasm"));
    }
    return out;
  });
  if (!results) {
    console.log(noHost("argon2id in the web view"));
    return;
  }
  const command = Math.min(...results.command.map((c) => c.ms));
  const reference = results.command[0]!.hash;
  const line = (what: string, rounds: Result[], goal: string) => {
    const times = rounds.map((r) => r.times[0]!);
    const best = Math.min(...times);
    const same = rounds.every((r) => r.hash === reference);
    console.log(
      `argon2id default params in the host's web view, ${what}: best ${best.toFixed(0)} ms of ` +
        `[${times.map((t) => t.toFixed(0)).join(", ")}]; argon2 command (4 lanes, with its process start) ` +
        `${command.toFixed(0)} ms; ratio ${(best / command).toFixed(2)}x the command's time${goal}; ` +
        `same hash as the command: ${same ? "yes" : `NO (${rounds[0]!.hash} vs ${reference})`}`,
    );
  };
  console.log(`argon2id: load average ${loadavg().map((l) => l.toFixed(2)).join(" ")}`);
  line("the host's Argon2id (installed)", results.host, " (target <= 1.1x)");
  line("hash-wasm in the page", results.wasm, "");
});
