// Runs a benchmark's page code (a file of bench/webkit, bundled) in the host's own page: the real
// binary in automation mode on a fresh profile, the script injected once the page is up.
// Resolves to null when there is no host binary.
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import type { WebDriver } from "selenium-webdriver";
import { appPath, makeProfile, startDriverSession } from "../../tests/e2e/app";
import { bundleBenchPage } from "./bundle";

export async function inHostPage<T>(
  entry: string,
  run: (driver: WebDriver) => Promise<T>,
): Promise<T | null> {
  if (!existsSync(appPath())) return null;
  const script = readFileSync(join(await bundleBenchPage(entry), "bench.js"), "utf8");
  const profile = makeProfile();
  const session = await startDriverSession(profile.env);
  try {
    await session.pageReady();
    await session.driver.manage().setTimeouts({ script: 300_000 });
    await session.driver.executeScript(script);
    return await run(session.driver);
  } finally {
    await session.close();
    profile.remove();
  }
}

export const noHost = (what: string) => `${what}: not measured (no host binary at ${appPath()})`;
