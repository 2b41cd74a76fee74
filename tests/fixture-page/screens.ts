// Pictures of every fixture in both schemes into build/screens/ (a look tool, not a test).
import { mkdir } from "node:fs/promises";
import path from "node:path";
import type { Page } from "playwright-core";
import { buildFixturePage, launchChromium, openFixture, removeFixturePage } from "./browser";

const screens = [
  "shared-pieces",
  "confirm-dialog",
  "display-name-dialog",
  "key-verification-banner",
  "key-verification-dialog",
  "verify-contact-dialog",
  "verification-toast",
  "note-editor",
  "note-formats",
  "invitations-dialog",
  "invitations-dialog-unknown",
  "ready-gate",
  "first-screen",
  "feed-bottom",
  "feed-middle",
  "feed-jump",
];

/** Committed previews: the light picture of a fixture at half size, under docs/screens/. */
const previews: Record<string, string> = {
  "shared-pieces": "shared-pieces-small.png",
  "key-verification-dialog": "key-verification-small.png",
  "note-formats": "editor-small.png",
  "invitations-dialog": "invitations-small.png",
  "feed-middle": "feed-small.png",
};

/** Waits until the fixture has drawn what it loads after mounting (the toast's fingerprint). */
async function settled(page: Page): Promise<void> {
  await page.waitForFunction(() => !document.body.textContent?.includes("Loading..."), undefined, {
    timeout: 5000,
  });
}

export async function takeScreens(outDir: string): Promise<string[]> {
  await buildFixturePage();
  await mkdir(outDir, { recursive: true });
  const browser = await launchChromium();
  const written: string[] = [];
  const shoot = async (fixture: string, scheme: "light" | "dark", file: string, scale?: number) => {
    const page = await openFixture(browser, { fixture, scheme }, scale);
    await settled(page);
    await page.screenshot({ path: file });
    await page.close();
    written.push(file);
  };
  try {
    for (const fixture of screens) {
      for (const scheme of ["light", "dark"] as const) {
        await shoot(fixture, scheme, path.join(outDir, `${fixture}-${scheme}.png`));
      }
    }
    for (const [fixture, name] of Object.entries(previews)) {
      await shoot(fixture, "light", path.join(outDir, name), 0.5);
    }
  } finally {
    await browser.close();
    removeFixturePage();
  }
  return written;
}
