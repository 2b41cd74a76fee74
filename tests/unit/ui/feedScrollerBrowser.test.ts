// The feed scroller in a real engine (the virtualised list renders nothing without layout): the
// fixture page's feed of 1,000 notes of mixed heights in Debian's chromium. The WebKitGTK run of
// the same checks is in tests/e2e/feedScroller.e2e.test.ts.
import type { Page } from "playwright-core";
import { afterEach, describe } from "vitest";
import { openFixture } from "../../fixture-page/browser";
import { fixtureBrowserSetup } from "../../fixture-page/browserTestSetup";
import { feedScrollerChecks, type RunFeedScenario } from "../../fixture-page/feedScrollerChecks";

const { browser } = fixtureBrowserSetup();
let page: Page | undefined;
afterEach(async () => {
  await page?.close();
  page = undefined;
});

const run: RunFeedScenario = async (name, args) => {
  page = await openFixture(browser(), { fixture: "feed-bottom" });
  await page.waitForFunction(() => window.__feedScenarios !== undefined);
  return page.evaluate(
    ([scenario, params]) => (window.__feedScenarios![scenario] as (...a: unknown[]) => unknown)(...params),
    [name, args] as const,
  );
};

describe("the feed scroller in chromium", () => feedScrollerChecks(run));
