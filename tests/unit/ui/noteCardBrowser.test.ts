// The note card's layout in a real engine: the fixture page in Debian's chromium, with a note of
// about 2,000 px and the menu opened at the window's far corner.
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { openFixture } from "../../fixture-page/browser";
import { fixtureBrowserSetup } from "../../fixture-page/browserTestSetup";

const { browser } = fixtureBrowserSetup();

/** The content block's shown height, the text's full height, the fade and the button's label. */
function collapse(page: Page) {
  return page.evaluate(() => {
    const block = document.querySelector<HTMLElement>(".note-content-block")!;
    return {
      shown: Math.round(block.getBoundingClientRect().height),
      full: Math.round((block.firstElementChild as HTMLElement).getBoundingClientRect().height),
      fade: document.querySelector(".note-collapsed-fade") !== null,
      button: document.querySelector(".note-show-more")?.textContent ?? null,
    };
  });
}

describe("a tall note card", () => {
  it("shows 400 px with the fade and Show more, then whole with Show less; in edit mode it is never capped", async () => {
    const page = await openFixture(browser(), { fixture: "note-card-tall" });
    const first = await collapse(page);
    expect(first.full).toBeGreaterThan(1900);
    expect(first).toMatchObject({ shown: 400, fade: true, button: "Show more" });

    await page.getByRole("button", { name: "Show more" }).click();
    const opened = await collapse(page);
    expect(opened).toMatchObject({ shown: opened.full, fade: false, button: "Show less" });

    await page.getByRole("button", { name: "Show less" }).click();
    expect(await collapse(page)).toMatchObject({ shown: 400, button: "Show more" });

    await page.getByRole("button", { name: "Note actions" }).click();
    await page.getByRole("menuitem", { name: "Edit" }).click();
    await page.locator(".inline-note-editor .ProseMirror").waitFor();
    const editing = await collapse(page);
    expect(editing.full).toBeGreaterThan(1900);
    expect(editing).toMatchObject({ shown: editing.full, fade: false, button: null });
    await page.close();
  });

  it("keeps a menu opened 10 px from the bottom-right corner inside the window", async () => {
    const page = await openFixture(browser(), { fixture: "note-card-tall" });
    const { width, height } = page.viewportSize()!;
    // The whole note reaches below the window: scrolled down, the corner lies on the card.
    await page.getByRole("button", { name: "Show more" }).click();
    // The scroll's event comes a frame later, and a scroll closes an open menu: the press waits for it.
    await page.evaluate(
      () =>
        new Promise((scrolled) => {
          const root = document.querySelector(".ui-root")!;
          root.addEventListener("scroll", () => requestAnimationFrame(scrolled), { once: true });
          root.scrollTo(0, 1500);
        }),
    );
    expect(
      await page.evaluate(({ x, y }) => document.elementFromPoint(x, y)?.closest(".note-card") !== null, {
        x: width - 10,
        y: height - 10,
      }),
    ).toBe(true);
    await page.mouse.click(width - 10, height - 10, { button: "right" });
    const menu = page.getByRole("menu");
    await menu.waitFor();
    await expect.poll(() => menu.evaluate((el) => getComputedStyle(el).visibility)).toBe("visible");
    const box = (await menu.boundingBox())!;
    expect(box.x + box.width).toBeLessThanOrEqual(width);
    expect(box.y).toBeGreaterThanOrEqual(8);
    expect(box.y + box.height).toBeLessThanOrEqual(height - 8 + 0.5);
    expect(box.x).toBeCloseTo(width - 140, 0);
    expect(box.y + box.height).toBeCloseTo(height - 8, 0);

    // Any scroll closes it: the list scrolled under the pointer.
    await page.mouse.move(width / 2, height / 2);
    await page.mouse.wheel(0, -200);
    await expect.poll(() => page.getByRole("menu").count()).toBe(0);
    await page.close();
  });
});
