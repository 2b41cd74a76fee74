// A WebDriver session on WebKitGTK's MiniBrowser (the engine of the host's web view, no host
// needed); Xvfb is started when there is no display.
import { spawn } from "node:child_process";
import { Builder, type WebDriver } from "selenium-webdriver";
import { freePort } from "./app";

const MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

export async function startMiniBrowser(): Promise<{ driver: WebDriver; close(): Promise<void> }> {
  const port = await freePort();
  const driverArgs = [`--port=${port}`];
  const server = process.env.DISPLAY
    ? spawn("WebKitWebDriver", driverArgs, { detached: true, stdio: "ignore" })
    : spawn("xvfb-run", ["-a", "WebKitWebDriver", ...driverArgs], { detached: true, stdio: "ignore" });
  const stop = () => {
    if (server.pid) process.kill(-server.pid, "SIGTERM");
  };
  try {
    for (let attempt = 0; ; attempt++) {
      try {
        const driver = await new Builder()
          .usingServer(`http://127.0.0.1:${port}`)
          .withCapabilities({
            browserName: "MiniBrowser",
            "webkitgtk:browserOptions": { binary: MINIBROWSER, args: ["--automation"] },
          })
          .build();
        return {
          driver,
          async close() {
            await driver.quit().catch(() => undefined);
            stop();
          },
        };
      } catch (error) {
        if (attempt > 50) throw error;
        await new Promise((r) => setTimeout(r, 200));
      }
    }
  } catch (error) {
    stop();
    throw error;
  }
}
