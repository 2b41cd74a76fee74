// The panels over the notes screen in a real engine: a panel that opens on a short list (the tag
// overlay lands on the note whose tag was pressed) ends within reach of the list's end without a
// scroll event, and must count as at the bottom: no scroll-to-bottom button over a list that has
// nothing more below.
import { expect, it } from "vitest";
import { openFixture } from "../../fixture-page/browser";
import { fixtureBrowserSetup } from "../../fixture-page/browserTestSetup";

const { browser } = fixtureBrowserSetup();

it.each(["tag-overlay", "reminders-panel"])(
  "%s opens on a short list without the button",
  async (fixture) => {
    const page = await openFixture(browser(), { fixture });
    try {
      await page.waitForSelector(".feed-scroll [data-note-id]");
      // Settled: the button's fade is over and the rows are measured.
      const settled = () =>
        page.evaluate(() => {
          const scroll = document.querySelector<HTMLElement>(".feed-scroll")!;
          const button = getComputedStyle(document.querySelector(".scroll-to-bottom")!);
          return {
            withinReach: scroll.scrollHeight - scroll.scrollTop - scroll.clientHeight < 80,
            button: button.opacity === "1" && button.pointerEvents !== "none",
          };
        });
      await page.waitForTimeout(400);
      await expect.poll(settled, { timeout: 5000 }).toEqual({ withinReach: true, button: false });
    } finally {
      await page.close();
    }
  },
);
