// Pictures of every fixture in both schemes into build/screens/ (a look tool, not a test).
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { buildFixturePage, launchChromium, openFixture } from "./browser";

const screens = [
  "shared-pieces",
  "confirm-dialog",
  "display-name-dialog",
  "invitations-dialog",
  "invitations-dialog-unknown",
];
/** Light pictures also kept at half size, as committed under docs/screens/. */
const small = ["shared-pieces", "invitations-dialog"];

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
    for (const fixture of small) {
      const page = await openFixture(browser, { fixture, scheme: "light" }, 0.5);
      const file = path.join(outDir, `${fixture}-small.png`);
      await page.screenshot({ path: file });
      await page.close();
      written.push(file);
    }
  } finally {
    await browser.close();
  }
  return written;
}
