// The confirmation dialog's z-order in a real engine: the fixture page in Debian's chromium.
import { describe, expect, it } from "vitest";
import { openFixture } from "../../fixture-page/browser";
import { fixtureBrowserSetup } from "../../fixture-page/browserTestSetup";

const { browser } = fixtureBrowserSetup();

describe("ConfirmDialog in chromium", () => {
  it("with zIndex 2000 lies above a window-wide layer at 1000, adding no style element", async () => {
    const page = await openFixture(browser(), { fixture: "confirm-layer" });
    const hit = await page.evaluate(() => {
      const panel = document.querySelector('[role="dialog"]')!.getBoundingClientRect();
      const at = (x: number, y: number) => document.elementFromPoint(x, y);
      const centre = at(panel.left + panel.width / 2, panel.top + 8);
      const corner = at(4, 4);
      return {
        inPanel: centre?.closest('[role="dialog"]') !== null,
        backdrop: corner?.classList.contains("ui-overlay") ?? false,
        overlayZ: getComputedStyle(document.querySelector(".ui-overlay")!).zIndex,
        // The page's content security policy admits no style elements.
        styleElements: document.querySelectorAll("style").length,
      };
    });
    expect(hit).toEqual({ inPanel: true, backdrop: true, overlayZ: "2000", styleElements: 0 });
  });
});
