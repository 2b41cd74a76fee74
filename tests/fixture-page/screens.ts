// Pictures of every fixture in both schemes into build/screens/ (a look tool, not a test).
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { buildFixturePage, launchChromium, openFixture, removeFixturePage } from "./browser";

const screens = ["shared-pieces", "confirm-dialog", "display-name-dialog", "note-editor", "note-formats"];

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
    await page.close();
    // The light note in every format at half size, kept as the editor's preview.
    const formats = await openFixture(browser, { fixture: "note-formats", scheme: "light" }, 0.5);
    const editorSmall = path.join(outDir, "editor-small.png");
    await formats.screenshot({ path: editorSmall });
    written.push(editorSmall);
  } finally {
    await browser.close();
    removeFixturePage();
  }
  return written;
}
