// The note editor's clicks and the sideways scroller in a real engine: the fixture page in
// Debian's chromium.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { openFixture } from "../../fixture-page/browser";
import { fixtureBrowserSetup } from "../../fixture-page/browserTestSetup";

const { browser } = fixtureBrowserSetup();

describe("a link in the note editor", () => {
  it("takes the caret on a click and reaches no opener, while a link outside still does", async () => {
    const page = await openFixture(browser(), { fixture: "editor-link" });
    await page.click(".ProseMirror a", { position: { x: 30, y: 5 } });
    const after = await page.evaluate(() => ({
      opened: [...window.__openedUrls!],
      focused: document.activeElement?.classList.contains("ProseMirror") ?? false,
      caretInLink: window.getSelection()?.anchorNode?.parentElement?.closest("a") !== null,
    }));
    expect(after).toEqual({ opened: [], focused: true, caretInLink: true });

    await page.click('[data-testid="outside"]');
    expect(await page.evaluate(() => window.__openedUrls)).toEqual(["https://example.com/outside"]);
    await page.close();
  });
});

interface ScrollerState {
  left: boolean;
  right: boolean;
  scrollLeft: number;
  clicks: string[];
}

const scrollerState = (page: Page): Promise<ScrollerState> =>
  page.evaluate(() => {
    const row = document.querySelector<HTMLElement>(".fade-scroll-row")!;
    return {
      left: document.querySelector('.fade-scroll-edge[data-side="left"]') !== null,
      right: document.querySelector('.fade-scroll-edge[data-side="right"]') !== null,
      scrollLeft: row.scrollLeft,
      clicks: [...window.__chipClicks!],
    };
  });

describe("FadeScrollContainer", () => {
  // One page for the cases: each starts scrolled back to the start with no clicks recorded.
  let page: Page;
  beforeAll(async () => {
    page = await openFixture(browser(), { fixture: "fade-scroll" });
  }, 60_000);
  beforeEach(async () => {
    await page.evaluate(() => {
      document.querySelector(".fade-scroll-row")!.scrollTo({ left: 0 });
      window.__chipClicks = [];
    });
    await page.waitForSelector('.fade-scroll-edge[data-side="left"]', { state: "detached" });
  });
  afterAll(() => page?.close());

  it("shows a fade on each side only while content is hidden there", async () => {
    expect(await scrollerState(page)).toMatchObject({ left: false, right: true });
    await page.evaluate(() => document.querySelector(".fade-scroll-row")!.scrollTo({ left: 40 }));
    await page.waitForSelector('.fade-scroll-edge[data-side="left"]');
    expect(await scrollerState(page)).toMatchObject({ left: true, right: true });
    await page.evaluate(() => document.querySelector(".fade-scroll-row")!.scrollTo({ left: 10_000 }));
    await page.waitForSelector('.fade-scroll-edge[data-side="right"]', { state: "detached" });
    expect(await scrollerState(page)).toMatchObject({ left: true, right: false });
  });

  const presses: { name: string; move: number; scrolled: number; clicks: string[] }[] = [
    {
      name: "a 5 px drag scrolls and the chip under the pointer gets no click",
      move: 5,
      scrolled: 5,
      clicks: [],
    },
    { name: "a 2 px press clicks the chip", move: 2, scrolled: 0, clicks: ["Work"] },
  ];
  it.each(presses)("$name", async ({ move, scrolled, clicks }) => {
    const box = (await page.locator('[data-chip="Work"]').boundingBox())!;
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x - move, y, { steps: move });
    await page.mouse.up();
    expect(await scrollerState(page)).toMatchObject({ scrollLeft: scrolled, clicks });
    // The next plain press clicks again: a swallowed click is not carried over.
    await page.click('[data-chip="Work"]');
    expect((await scrollerState(page)).clicks).toEqual([...clicks, "Work"]);
  });
});
