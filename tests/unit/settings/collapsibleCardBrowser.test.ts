// A settings card that folds, laid out in a real engine (the fixture page in Debian's chromium):
// closed it is as tall as its header row, open it shows its rows under it.
import { describe, expect, it } from "vitest";
import { openFixture } from "../../fixture-page/browser";
import { fixtureBrowserSetup } from "../../fixture-page/browserTestSetup";

const { browser } = fixtureBrowserSetup();

describe("the sessions card in chromium", () => {
  it("closed leaves no room under its header; open shows the sessions", async () => {
    const page = await openFixture(browser(), { fixture: "sessions-panel" });
    await page.waitForSelector(".settings-card-toggle");
    const measure = () =>
      page.evaluate(() => {
        const card = document.querySelector(".settings-card")!;
        const toggle = card.querySelector(".settings-card-toggle")!.getBoundingClientRect();
        const box = card.getBoundingClientRect();
        return { above: Math.round(toggle.top - box.top), below: Math.round(box.bottom - toggle.bottom) };
      });
    const closed = await measure();
    expect(closed.below).toBe(closed.above);
    await page.click(".settings-card-toggle");
    await page.getByText("Pixel 8").waitFor();
    expect((await measure()).below).toBeGreaterThan(closed.below + 40);
    await page.close();
  });
});
