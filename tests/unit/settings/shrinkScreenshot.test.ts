// Screenshot shrinking with chromium's own decoders and encoders (the fixture page in Debian's
// chromium); tests/e2e/shrinkScreenshot.e2e.test.ts runs the same cases in WebKitGTK.
import type { Browser, Page } from "playwright-core";
import { afterAll, beforeAll, describe, it } from "vitest";
import { buildFixturePage, launchChromium, openFixture } from "../../fixture-page/browser";
import { shrinkCases, shrinkSources } from "../../fixture-page/shrinkCases";
import type { ShrinkResult } from "../../fixture-page/shrinkProbe";

let browser: Browser;
let page: Page;
beforeAll(async () => {
  await buildFixturePage();
  browser = await launchChromium();
  page = await openFixture(browser, { fixture: "shrink-probe" });
}, 120_000);
afterAll(() => browser?.close());

describe("shrinkScreenshot in chromium", () => {
  it.each(shrinkCases.map(([name, check], i) => [name, shrinkSources[i]!, check] as const))(
    "%s",
    async (_name, source, check) => {
      check((await page.evaluate((name) => window.shrinkProbe!(name), source)) as ShrinkResult);
    },
    60_000,
  );
});
