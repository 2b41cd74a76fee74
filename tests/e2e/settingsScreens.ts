// Pictures of the real host's settings screen in both schemes at 1024x768 into build/screens/ (a
// look tool, not a test) that the scenarios do not take (screenCapture.ts): for an account with a
// name and storage in use (top and scrolled to the bottom) and with the developer tools shown.
import { readFileSync } from "node:fs";
import path from "node:path";
import { startFakeServer } from "../fake-server/server";
import { waitFor } from "./app";
import { registerAccount } from "./fakeAccount";
import { startInstance, type Instance } from "./instance";
import { screensEnv } from "./locales";
import { launchChromium } from "../fixture-page/browser";
import { screensLanguage, shown } from "../fixture-page/screensLanguage";

const password = "correct horse";

/** A window picture at half its size, drawn by chromium (the kept preview under docs/screens/). */
async function halfSize(source: string, target: string) {
  const browser = await launchChromium();
  try {
    const page = await browser.newPage({ viewport: { width: 1024, height: 768 }, deviceScaleFactor: 0.5 });
    const data = readFileSync(source).toString("base64");
    await page.setContent(
      `<body style="margin:0"><img style="display:block" src="data:image/png;base64,${data}"></body>`,
    );
    await page.screenshot({ path: target });
  } finally {
    await browser.close();
  }
}

/** Lets the page draw what it just changed. */
const settle = () => new Promise((resolve) => setTimeout(resolve, 400));

async function openSettings(device: Instance) {
  await device.inPage(`location.hash = "#/settings"; return null;`);
  await device.waitForText(shown("settings.appearance.title"));
}

const scroll = (device: Instance, where: string) =>
  device.inPage(`const screen = document.querySelector(".settings-screen"); ${where}; return null;`);

export async function takeSettingsScreens(outDir: string): Promise<string[]> {
  const written: string[] = [];
  const server = await startFakeServer();
  try {
    for (const scheme of ["light", "dark"] as const) {
      const shooter = (device: Instance) => async (name: string) => {
        await settle();
        const file = path.join(outDir, `host-settings-${name}-${scheme}.png`);
        await device.screenshot(file);
        written.push(file);
      };
      const setTheme = (device: Instance) =>
        device.inPage(
          `await window.__pemraSession.getSettingsStore().operations.setThemePref("${scheme}").promise;
           return null;`,
        );

      const email = `ann.${scheme}@example.com`;
      await registerAccount(server, { email, password });
      const account = await startInstance({ name: `settings-${scheme}`, env: screensEnv() });
      try {
        await account.session.driver.manage().window().setRect({ width: 1024, height: 768 });
        await account.session.storesReady();
        await setTheme(account);
        await account.inPage(
          `await window.__pemraSessionFlows.loginAccount(${JSON.stringify(email)}, ${JSON.stringify(password)});
           return null;`,
        );
        // The flow itself leaves the route to the screen that called it.
        await waitFor("the first sync", async () =>
          (await account.inPage<boolean>(
            `return window.__pemraSession.getSyncStore().get("reconcile").complete;`,
          ))
            ? true
            : undefined,
        );
        await account.inPage(
          `const s = window.__pemraSession;
           await s.getProfileStore().operations.setName("Ann Example").promise;
           s.getProfileStore().operations.setStorage({ bytesUsed: 12_900_000, bytesLimit: 100 * 1024 * 1024 });
           return null;`,
        );
        await openSettings(account);
        const shoot = shooter(account);
        await shoot("account");
        await scroll(account, "screen.scrollTop = screen.scrollHeight");
        await shoot("account-bottom");
        await account.inPage(`window.__pemraSession.getUiStore().operations.toggleDebug(); return null;`);
        await account.waitForText("Developer Tools");
        await account.inPage(
          `[...document.querySelectorAll(".settings-card")].find((c) => c.textContent.startsWith("Developer Tools")).scrollIntoView();
           return null;`,
        );
        await shoot("devtools");
      } finally {
        await account.close();
      }
    }
  } finally {
    await server.close();
  }
  // The half-size preview is kept in English only.
  if (screensLanguage === "en") {
    const preview = path.join(outDir, "settings-small.png");
    await halfSize(path.join(outDir, "host-settings-account-light.png"), preview);
    written.push(preview);
  }
  return written;
}
