// Argon2id at the default parameters inside WebKitGTK (its MiniBrowser driven by WebKitWebDriver,
// the engine of the host's web view) against the argon2 command. Prints figures; asserts nothing.
// Needs Xvfb when no display is set.
import { spawn } from "node:child_process";
import { createServer } from "node:net";
import { join } from "node:path";
import { Builder } from "selenium-webdriver";
import { it } from "vitest";
import { bundleBenchPage } from "./webkit/bundle";
import { argon2CommandBest } from "./webkit/command";

const ROUNDS = 5;
const MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

async function freePort(): Promise<number> {
  return new Promise((resolve) => {
    const server = createServer().listen(0, "127.0.0.1", () => {
      const { port } = server.address() as { port: number };
      server.close(() => resolve(port));
    });
  });
}

it("Argon2id, 64 MiB, t=3, p=4: WebKitGTK vs the argon2 command", async () => {
  const page = join(await bundleBenchPage("argon2Page.ts"), "index.html");
  const port = await freePort();
  const driverArgs = [`--port=${port}`];
  const server = process.env.DISPLAY
    ? spawn("WebKitWebDriver", driverArgs, { detached: true, stdio: "ignore" })
    : spawn("xvfb-run", ["-a", "WebKitWebDriver", ...driverArgs], { detached: true, stdio: "ignore" });
  try {
    let driver;
    for (let attempt = 0; !driver; attempt++) {
      try {
        driver = await new Builder()
          .usingServer(`http://127.0.0.1:${port}`)
          .withCapabilities({
            browserName: "MiniBrowser",
            "webkitgtk:browserOptions": { binary: MINIBROWSER, args: ["--automation"] },
          })
          .build();
      } catch (error) {
        if (attempt > 50) throw error;
        await new Promise((r) => setTimeout(r, 200));
      }
    }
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
      await driver.quit();
    }
  } finally {
    if (server.pid) process.kill(-server.pid, "SIGTERM");
  }
});
