// Pictures of every fixture in both schemes into build/screens/ (a look tool, not a test).
import { mkdir } from "node:fs/promises";
import path from "node:path";
import type { Browser, Page } from "playwright-core";
import { buildFixturePage, launchChromium, openFixture, removeFixturePage } from "./browser";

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
  { fixture: "key-verification-banner" },
  { fixture: "key-verification-dialog" },
  { fixture: "verify-contact-dialog" },
  { fixture: "verification-toast" },
  { fixture: "note-editor" },
  { fixture: "note-formats" },
  { fixture: "invitations-dialog" },
  { fixture: "invitations-dialog-unknown" },
  { fixture: "ready-gate" },
  { fixture: "first-screen" },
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
  { fixture: "import-dialog" },
  { fixture: "logout-confirm" },
  { fixture: "change-password-dialog" },
  { fixture: "delete-account-blocked" },
  { fixture: "delete-account-ready" },
];

/** Committed previews: the light picture of a fixture at half size, under docs/screens/. */
const previews: Record<string, string> = {
  "shared-pieces": "shared-pieces-small.png",
  "key-verification-dialog": "key-verification-small.png",
  "note-formats": "editor-small.png",
  "invitations-dialog": "invitations-small.png",
  "import-dialog": "import.png",
};

/** Waits until the fixture has drawn what it loads after mounting (the toast's fingerprint). */
async function settled(page: Page): Promise<void> {
  await page.waitForFunction(() => !document.body.textContent?.includes("Loading..."), undefined, {
    timeout: 5000,
  });
}

async function open(browser: Browser, screen: Screen, scheme: "light" | "dark", scale = 1): Promise<Page> {
  const page = await openFixture(browser, { fixture: screen.fixture, scheme }, scale);
  await settled(page);
  await screen.prepare?.(page);
  return page;
}

/** The top left of the page down to the first card's far corner, with the same margin around it. */
async function shootCard(browser: Browser, screen: Screen, file: string): Promise<void> {
  const page = await open(browser, screen, "light");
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
  const shoot = async (screen: Screen, scheme: "light" | "dark", file: string, scale?: number) => {
    const page = await open(browser, screen, scheme, scale);
    await page.screenshot({ path: file });
    await page.close();
    written.push(file);
  };
  try {
    for (const screen of screens) {
      for (const scheme of ["light", "dark"] as const) {
        await shoot(screen, scheme, path.join(outDir, `${screen.fixture}-${scheme}.png`));
      }
    }
    for (const [fixture, name] of Object.entries(previews)) {
      await shoot({ fixture }, "light", path.join(outDir, name), 0.5);
    }
    const sessions = path.join(outDir, "sessions-panel-small.png");
    await shootCard(
      browser,
      screens.find((s) => s.fixture === "sessions-panel")!,
      sessions,
    );
    written.push(sessions);
  } finally {
    await browser.close();
    removeFixturePage();
  }
  return written;
}
