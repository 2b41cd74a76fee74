// Pictures of an empty profile's first screen in the real host and in chromium, in the light and the
// dark system scheme, at 1024x768, into build/screens/ (a look tool, not a test). Needs a display:
// scripts/screens.sh runs it under scripts/headless.sh.
import path from "node:path";

import { createChromiumInstance } from "./chromium";
import { createInstance } from "./instance";
import { screensEnv } from "./locales";
import { screensLanguage, shown } from "../fixture-page/screensLanguage";

const schemes = ["light", "dark"] as const;

export async function takeFirstScreens(outDir: string): Promise<string[]> {
  const written: string[] = [];
  for (const scheme of schemes) {
    // GTK's dark variant is the desktop's dark scheme for the web view.
    const host = await createInstance({
      name: `host-${scheme}`,
      env: { ...screensEnv(), ...(scheme === "dark" ? { GTK_THEME: "Adwaita:dark" } : {}) },
    });
    try {
      await host.start();
      await host.route();
      await host.session.storesReady();
      // Ready stores come before the first paint of the screen on a busy machine.
      await host.waitForText(shown("Try without an account"));
      const file = path.join(outDir, `first-screen-host-${scheme}.png`);
      await host.screenshot(file);
      written.push(file);
    } finally {
      await host.close();
    }
    const browser = await createChromiumInstance({
      name: `chromium-${scheme}`,
      colorScheme: scheme,
      ...(screensLanguage === "fi" ? { locale: "fi-FI" } : {}),
    });
    try {
      await browser.start();
      await browser.route();
      await browser.waitForText(shown("Try without an account"));
      const file = path.join(outDir, `first-screen-chromium-${scheme}.png`);
      await browser.screenshot(file);
      written.push(file);
    } finally {
      await browser.close();
    }
  }
  return written;
}
