// Argon2id at the default parameters inside WebKitGTK (its MiniBrowser driven by WebKitWebDriver,
// the engine of the host's web view) against the argon2 command. Prints figures; asserts nothing.
// Needs Xvfb when no display is set.
import { join } from "node:path";
import { it } from "vitest";
import { bundleBenchPage } from "./webkit/bundle";
import { argon2CommandBest } from "./webkit/command";
import { startMiniBrowser } from "../tests/e2e/miniBrowser";

const ROUNDS = 5;

it("Argon2id, 64 MiB, t=3, p=4: WebKitGTK vs the argon2 command", async () => {
  const page = join(await bundleBenchPage("argon2Page.ts"), "index.html");
  const { driver, close } = await startMiniBrowser();
  try {
    await driver.get(`file://${page}`);
    await driver.manage().setTimeouts({ script: 300_000 });
    const { times, hash } = (await driver.executeAsyncScript(
      "const done = arguments[arguments.length - 1]; window.benchArgon2(arguments[0]).then(done);",
      ROUNDS,
    )) as { times: number[]; hash: string };
    const webkit = Math.min(...times);
    const command = argon2CommandBest(ROUNDS);
    console.log(
      `argon2id default params in WebKitGTK (MiniBrowser, hash-wasm): best ${webkit.toFixed(0)} ms of ` +
        `[${times.map((t) => t.toFixed(0)).join(", ")}]; argon2 command (4 lanes) ${command.ms.toFixed(0)} ms; ` +
        `ratio ${(webkit / command.ms).toFixed(2)}x the command's time; ` +
        `same hash as the command: ${hash === command.hash ? "yes" : `NO (${hash} vs ${command.hash})`}`,
    );
  } finally {
    await close();
  }
});
