// The set-up of a browser test file: the fixture page built once, one chromium for the file, and
// both gone when the file ends.
import type { Browser } from "playwright-core";
import { afterAll, beforeAll } from "vitest";
import { buildFixturePage, launchChromium, removeFixturePage } from "./browser";

export function fixtureBrowserSetup(): { browser: () => Browser } {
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
