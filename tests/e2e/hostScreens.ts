// A picture of the real host's first-sync screen at 40 / 200 in both schemes at 1024x768 into
// build/screens/ (a look tool, not a test): the scenarios pass that screen too quickly to picture
// it, so its progress is set here. The other sign-in screens are pictured by the scenarios
// themselves (screenCapture.ts).
import path from "node:path";

import { startInstance } from "./instance";
import { shown } from "../fixture-page/screensLanguage";
import { screensEnv } from "./locales";

/** Lets the page draw what it just changed. */
const settle = () => new Promise((resolve) => setTimeout(resolve, 400));

export async function takeHostScreens(outDir: string): Promise<string[]> {
  const written: string[] = [];
  for (const scheme of ["light", "dark"] as const) {
    const device = await startInstance({ name: `screens-${scheme}`, env: screensEnv() });
    try {
      await device.session.driver.manage().window().setRect({ width: 1024, height: 768 });
      await device.waitForText(shown("Try without an account"));
      await device.inPage(
        `await window.__pemraSession.getSettingsStore().operations.setThemePref("${scheme}").promise;
         const sync = window.__pemraSession.getSyncStore();
         sync.operations.setReconcilePhase("notes");
         sync.operations.setNotesProgress({ hydrated: 40, total: 200 });
         location.hash = "#/syncing";
         return null;`,
      );
      await device.waitForText(shown("Syncing notes... {{done}} / {{total}}", { done: 40, total: 200 }));
      await settle();
      const file = path.join(outDir, `host-syncing-${scheme}.png`);
      await device.screenshot(file);
      written.push(file);
    } finally {
      await device.close();
    }
  }
  return written;
}
