// The frame-banners picture of the screenshot script in a real engine: it shows what it is for,
// the outdated banner, the update banner and the accent toast with its Undo, each in the window.
import { expect, it } from "vitest";
import { openFixture } from "../../fixture-page/browser";
import { fixtureBrowserSetup } from "../../fixture-page/browserTestSetup";

const { browser } = fixtureBrowserSetup();

it("draws both banners and the undo toast", async () => {
  const page = await openFixture(browser(), { fixture: "frame-banners" });
  try {
    const shown = (text: string) =>
      page.evaluate((wanted) => {
        const all = [...document.querySelectorAll<HTMLElement>("body *")];
        const found = all.find((e) => e.children.length === 0 && e.textContent?.trim() === wanted);
        const box = found?.getBoundingClientRect();
        return box !== undefined && box.width > 0 && box.top >= 0 && box.bottom <= window.innerHeight;
      }, text);
    await expect.poll(() => shown("Note moved")).toBe(true);
    for (const text of [
      "This version of Pemra is no longer supported. Please update to the latest version.",
      "A new version (1.0.6) of Pemra is available.",
      "Undo",
    ])
      expect(await shown(text), text).toBe(true);
  } finally {
    await page.close();
  }
});
