// Argon2id at the default parameters in the application's own web view (the real host, driven by
// WebKitWebDriver) against the argon2 command with 4 lanes. Prints figures; asserts nothing.
// Run under a display: scripts/headless.sh npx vitest run --config bench/vitest.config.ts
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { it } from "vitest";
import { appPath, makeProfile, startDriverSession } from "../tests/e2e/app";
import { bundleBenchPage } from "./webkit/bundle";
import { argon2CommandBest } from "./webkit/command";

const ROUNDS = 5;

it("Argon2id, 64 MiB, t=3, p=4: the host's web view vs the argon2 command", async () => {
  if (!existsSync(appPath())) {
    console.log(
      `argon2id in the web view: not measured (no host binary at ${appPath()}; run scripts/build-host.sh)`,
    );
    return;
  }
  const script = readFileSync(join(await bundleBenchPage("argon2Page.ts"), "bench.js"), "utf8");
  const profile = makeProfile();
  const session = await startDriverSession(profile.env);
  try {
    const { driver } = session;
    await driver.manage().setTimeouts({ script: 300_000 });
    await driver.executeScript(script);
    const { times, hash } = (await driver.executeAsyncScript(
      "const done = arguments[arguments.length - 1]; window.benchArgon2(arguments[0]).then(done);",
      ROUNDS,
    )) as { times: number[]; hash: string };
    const webview = Math.min(...times);
    const command = argon2CommandBest(ROUNDS);
    console.log(
      `argon2id default params in the host's web view (hash-wasm): best ${webview.toFixed(0)} ms of ` +
        `[${times.map((t) => t.toFixed(0)).join(", ")}]; argon2 command (4 lanes) ${command.ms.toFixed(0)} ms; ` +
        `ratio ${(webview / command.ms).toFixed(2)}x the command's time (target <= 1.5x); ` +
        `same hash as the command: ${hash === command.hash ? "yes" : `NO (${hash} vs ${command.hash})`}`,
    );
  } finally {
    await session.close();
    profile.remove();
  }
});
