// Argon2id at the default parameters in the application's own web view (the real host, driven by
// WebKitWebDriver) against the argon2 command with 4 lanes. Prints figures; asserts nothing.
// Run under a display: scripts/headless.sh npx vitest run --config bench/vitest.config.ts
import { it } from "vitest";
import { argon2CommandBest } from "./webkit/command";
import { inHostPage, noHost } from "./webkit/hostPage";

const ROUNDS = 5;

it("Argon2id, 64 MiB, t=3, p=4: the host's web view vs the argon2 command", async () => {
  const result = await inHostPage(
    "argon2Page.ts",
    (driver) =>
      driver.executeAsyncScript(
        "const done = arguments[arguments.length - 1]; window.benchArgon2(arguments[0]).then(done);",
        ROUNDS,
      ) as Promise<{ times: number[]; hash: string }>,
  );
  if (!result) {
    console.log(noHost("argon2id in the web view"));
    return;
  }
  const { times, hash } = result;
  const webview = Math.min(...times);
  const command = argon2CommandBest(ROUNDS);
  console.log(
    `argon2id default params in the host's web view (hash-wasm): best ${webview.toFixed(0)} ms of ` +
      `[${times.map((t) => t.toFixed(0)).join(", ")}]; argon2 command (4 lanes) ${command.ms.toFixed(0)} ms; ` +
      `ratio ${(webview / command.ms).toFixed(2)}x the command's time (target <= 1.5x); ` +
      `same hash as the command: ${hash === command.hash ? "yes" : `NO (${hash} vs ${command.hash})`}`,
  );
});
