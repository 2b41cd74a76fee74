// The set-up of a browser test file: the fixture page built once, one chromium for the file, and
// both gone when the file ends. A test of many steps in chromium takes well over the unit tests'
// time limit on a loaded two-core machine: the file's limit only catches hangs.
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, vi } from "vitest";
import { buildFixturePage, launchChromium, removeFixturePage } from "./browser";

export function fixtureBrowserSetup(): { browser: () => Browser } {
  vi.setConfig({ testTimeout: 120_000 });
  let browser: Browser | undefined;
  beforeAll(async () => {
    await buildFixturePage();
    browser = await launchChromium();
  }, 120_000);
  afterAll(async () => {
    await browser?.close();
    removeFixturePage();
  });
  return { browser: () => browser! };
}
