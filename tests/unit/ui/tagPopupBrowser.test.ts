// Where the tag popup opens, in a real engine: the fixture page in Debian's chromium, with "#wo"
// typed into an editor in the upper or the lower half of the window.
import { describe, expect, it } from "vitest";
import { openFixture } from "../../fixture-page/browser";
import { fixtureBrowserSetup } from "../../fixture-page/browserTestSetup";

const { browser } = fixtureBrowserSetup();

describe("the tag popup", () => {
  it.each([
    { fixture: "tag-popup-above", opens: "above" },
    { fixture: "tag-popup-below", opens: "below" },
  ])(
    "with the run in the $fixture fixture opens $opens it, at the run's left",
    async ({ fixture, opens }) => {
      const page = await openFixture(browser(), { fixture });
      await page.waitForSelector(".mention-popup-item");
      const placed = await page.evaluate(() => {
        const run = document.querySelector(".ProseMirror .suggestion")!.getBoundingClientRect();
        const anchor = document.querySelector<HTMLElement>(".mention-popup-anchor")!;
        const popup = anchor.getBoundingClientRect();
        const style = getComputedStyle(anchor);
        return {
          inBody: anchor.parentElement === document.body,
          position: style.position,
          zIndex: style.zIndex,
          run: { left: run.left, top: run.top, bottom: run.bottom },
          popup: { left: popup.left, top: popup.top, bottom: popup.bottom },
          styleBottom: anchor.style.bottom,
          windowHeight: window.innerHeight,
        };
      });
      expect(placed).toMatchObject({ inBody: true, position: "absolute", zIndex: "1000" });
      expect(placed.popup.left).toBeCloseTo(placed.run.left, 0);
      if (opens === "above") {
        expect(placed.run.top).toBeGreaterThan(placed.windowHeight / 2);
        expect(placed.styleBottom).toBe(`${placed.windowHeight - placed.run.top + 4}px`);
        expect(placed.popup.bottom).toBeCloseTo(placed.run.top - 4, 0);
      } else {
        expect(placed.run.top).toBeLessThan(placed.windowHeight / 2);
        expect(placed.popup.top).toBeCloseTo(placed.run.bottom + 4, 0);
      }
      await page.close();
    },
  );
});
