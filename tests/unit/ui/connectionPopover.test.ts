// The connection popover's place in a real engine: the fixture page in Debian's chromium.
import { describe, expect, it } from "vitest";
import { openFixture } from "../../fixture-page/browser";
import { fixtureBrowserSetup } from "../../fixture-page/browserTestSetup";

const { browser } = fixtureBrowserSetup();

describe("the connection popover in chromium", () => {
  it.each([
    ["4 px from the right edge", "connection-edge", 8],
    ["16 px from the right edge", "connection-offline", 16],
  ])(
    "for a dot %s lies 6 px below it, its right edge $2 px from the window's",
    async (_name, fixture, right) => {
      const page = await openFixture(browser(), { fixture });
      await page.mouse.move(0, 400);
      await page.hover(".shell-connection-button");
      await page.waitForSelector(".shell-connection-popover");
      // The primitive places the popover after it has measured it.
      await page.waitForFunction(
        () => document.querySelector(".shell-connection-popover")!.getBoundingClientRect().top > 0,
      );
      const place = await page.evaluate(() => {
        const button = document.querySelector(".shell-connection-button")!.getBoundingClientRect();
        const panel = document.querySelector(".shell-connection-popover")!.getBoundingClientRect();
        return {
          buttonRight: Math.round(window.innerWidth - button.right),
          gap: Math.round(panel.top - button.bottom),
          right: Math.round(window.innerWidth - panel.right),
          width: panel.width <= 260,
          zIndex: getComputedStyle(document.querySelector(".shell-connection-popover")!).zIndex,
          styleElements: document.querySelectorAll("style").length,
        };
      });
      expect(place).toEqual({
        buttonRight: fixture === "connection-edge" ? 4 : 16,
        gap: 6,
        right,
        width: true,
        zIndex: "9999",
        styleElements: 0,
      });
      await page.close();
    },
  );
});
