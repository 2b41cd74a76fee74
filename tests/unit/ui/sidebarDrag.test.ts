// Reordering the sidebar's projects in a real engine: the fixture page in Debian's chromium. Its
// projects are, in the user's order, "Garden plans" (p1, selected), "Work" (p0) and "Trip to
// Lapland…" (p2).
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { openFixture } from "../../fixture-page/browser";
import { fixtureBrowserSetup } from "../../fixture-page/browserTestSetup";

const { browser } = fixtureBrowserSetup();

async function centre(page: Page, id: string): Promise<{ x: number; y: number }> {
  const box = (await page.locator(`[data-project-id="${id}"]`).boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** Presses on the row, moves by `dx`, `dy` in small steps, and releases. */
async function pressAndMove(page: Page, id: string, dx: number, dy: number): Promise<void> {
  const { x, y } = await centre(page, id);
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx, y + dy, { steps: 6 });
  await page.mouse.up();
}

const state = (page: Page) =>
  page.evaluate(() => ({
    order: [...document.querySelectorAll("[data-project-id]")].map((e) => e.getAttribute("data-project-id")),
    selected: document
      .querySelector('[data-project-id][aria-current="page"]')
      ?.getAttribute("data-project-id"),
    styleElements: document.querySelectorAll("style").length,
  }));

describe("the sidebar's project rows in chromium", () => {
  it.each([
    ["a 4 px move is a click: the project is selected", 4, "p0"],
    ["a 6 px move starts a drag: nothing is selected", 6, "p1"],
  ])("%s", async (_name, distance, selected) => {
    const page = await openFixture(browser(), { fixture: "sidebar" });
    await pressAndMove(page, "p0", distance, 0);
    await page.waitForTimeout(300);
    expect(await state(page)).toEqual({ order: ["p1", "p0", "p2"], selected, styleElements: 0 });
    await page.close();
  });

  it("dropping the third project on the first stores that order; a drop outside changes nothing", async () => {
    const page = await openFixture(browser(), { fixture: "sidebar" });
    const first = await centre(page, "p1");
    const third = await centre(page, "p2");
    await pressAndMove(page, "p2", 0, first.y - third.y);
    await page.waitForTimeout(300);
    expect((await state(page)).order).toEqual(["p2", "p1", "p0"]);
    await pressAndMove(page, "p0", 500, 0);
    await page.waitForTimeout(300);
    expect(await state(page)).toEqual({ order: ["p2", "p1", "p0"], selected: "p1", styleElements: 0 });
    await page.close();
  });
});
