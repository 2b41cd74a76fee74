// Pictures of every fixture in both schemes into build/screens/ (a look tool, not a test).
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { buildFixturePage, launchChromium, openFixture } from "./browser";

const screens = [
  "shared-pieces",
  "confirm-dialog",
  "display-name-dialog",
  "ready-gate",
  "first-screen",
  "bug-report-edit",
  "bug-report-review",
];

export async function takeScreens(outDir: string): Promise<string[]> {
  await buildFixturePage();
  await mkdir(outDir, { recursive: true });
  const browser = await launchChromium();
  const written: string[] = [];
  try {
    for (const fixture of screens) {
      for (const scheme of ["light", "dark"] as const) {
        const page = await openFixture(browser, { fixture, scheme });
        const file = path.join(outDir, `${fixture}-${scheme}.png`);
        await page.screenshot({ path: file });
        await page.close();
        written.push(file);
      }
    }
    // The committed preview: the light pieces at half size.
    const page = await openFixture(browser, { fixture: "shared-pieces", scheme: "light" }, 0.5);
    const small = path.join(outDir, "shared-pieces-small.png");
    await page.screenshot({ path: small });
    written.push(small);
    // The bug report's review, kept as docs/screens/bug-report.png.
    const review = await openFixture(browser, { fixture: "bug-report-review", scheme: "light" }, 0.5);
    const reviewSmall = path.join(outDir, "bug-report-small.png");
    await review.screenshot({ path: reviewSmall });
    written.push(reviewSmall);
  } finally {
    await browser.close();
  }
  return written;
}
