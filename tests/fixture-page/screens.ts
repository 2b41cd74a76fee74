// Pictures of every fixture in both schemes into build/screens/ (a look tool, not a test).
import { mkdir } from "node:fs/promises";
import path from "node:path";
import type { Browser, Page } from "playwright-core";
import { buildFixturePage, launchChromium, openFixture } from "./browser";

interface Screen {
  fixture: string;
  /** What a user would have done before the picture: opening cards, rows, plans. */
  prepare?: (page: Page) => Promise<void>;
}

const openCard = (page: Page) => page.click(".settings-card-toggle");

const screens: Screen[] = [
  { fixture: "shared-pieces" },
  { fixture: "confirm-dialog" },
  { fixture: "display-name-dialog" },
  { fixture: "sessions-panel", prepare: openCard },
  { fixture: "about-panel" },
  { fixture: "licenses-list", prepare: openCard },
  {
    fixture: "dev-tools",
    prepare: async (page) => {
      await page.locator("[data-sql] button", { hasText: "Plan" }).nth(1).click();
      await page.waitForSelector("[data-plan-box] .ui-mono-2");
      await page.locator("[data-request-id] button").nth(1).click();
    },
  },
];

async function shoot(browser: Browser, screen: Screen, scheme: "light" | "dark", file: string, scale = 1) {
  const page = await openFixture(browser, { fixture: screen.fixture, scheme }, scale);
  await screen.prepare?.(page);
  await page.screenshot({ path: file });
  await page.close();
}

/** The top left of the page down to the first card's far corner, with the same margin around it. */
async function shootCard(browser: Browser, screen: Screen, file: string) {
  const page = await openFixture(browser, { fixture: screen.fixture, scheme: "light" });
  await screen.prepare?.(page);
  const box = (await page.locator(".settings-card").first().boundingBox())!;
  await page.screenshot({
    path: file,
    clip: { x: 0, y: 0, width: box.x * 2 + box.width, height: box.y * 2 + box.height },
  });
  await page.close();
}

export async function takeScreens(outDir: string): Promise<string[]> {
  await buildFixturePage();
  await mkdir(outDir, { recursive: true });
  const browser = await launchChromium();
  const written: string[] = [];
  try {
    for (const screen of screens) {
      for (const scheme of ["light", "dark"] as const) {
        const file = path.join(outDir, `${screen.fixture}-${scheme}.png`);
        await shoot(browser, screen, scheme, file);
        written.push(file);
      }
    }
    // The committed previews: the light pieces at half size, the light sessions panel alone.
    const small = path.join(outDir, "shared-pieces-small.png");
    await shoot(browser, { fixture: "shared-pieces" }, "light", small, 0.5);
    const sessions = path.join(outDir, "sessions-panel-small.png");
    await shootCard(
      browser,
      screens.find((s) => s.fixture === "sessions-panel")!,
      sessions,
    );
    written.push(small, sessions);
  } finally {
    await browser.close();
  }
  return written;
}
