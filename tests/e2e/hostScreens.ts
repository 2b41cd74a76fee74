// Pictures of the real host's sign-in screens in both schemes at 1024x768 into build/screens/ (a
// look tool, not a test): the login screen, the sign-up form with an error and its code step with
// the countdown (against a fake server of its own), and the first-sync screen at 40 / 200.
import path from "node:path";

import { startFakeServer } from "../fake-server/server";
import { startInstance, type Instance } from "./instance";
import { fillField, pressButton } from "./pageInput";

async function signUp(device: Instance, password: string, confirmation: string) {
  // Replaces what each field holds: the second attempt types over the first.
  await fillField(device, "Email", "ann@example.com");
  await fillField(device, "Password", password);
  await fillField(device, "Confirm password", confirmation);
  await pressButton(device, "Sign up");
}

async function goTo(device: Instance, route: string) {
  await device.inPage(`location.hash = "#${route}"; return null;`);
}

/** Lets the page draw what it just changed. */
const settle = () => new Promise((resolve) => setTimeout(resolve, 400));

export async function takeHostScreens(outDir: string): Promise<string[]> {
  const server = await startFakeServer();
  const written: string[] = [];
  try {
    for (const scheme of ["light", "dark"] as const) {
      const device = await startInstance({ name: `screens-${scheme}` });
      try {
        const driver = device.session.driver;
        await driver.manage().window().setRect({ width: 1024, height: 768 });
        await device.inPage(
          `await window.__pemraSession.getSettingsStore().operations.setThemePref("${scheme}").promise;
           return null;`,
        );
        const shoot = async (name: string) => {
          await settle();
          const file = path.join(outDir, `host-${name}-${scheme}.png`);
          await device.screenshot(file);
          written.push(file);
        };
        await device.waitForText("Try without an account");
        await shoot("login");
        await goTo(device, "/register");
        await device.waitForText("Create account");
        await signUp(device, "abc", "abd");
        await device.waitForText("Passwords do not match");
        await shoot("register-error");
        await signUp(device, "correct horse", "correct horse");
        await device.waitForText("We sent a verification code to ann@example.com");
        await shoot("register-code");
        await device.inPage(
          `const sync = window.__pemraSession.getSyncStore();
           sync.operations.setReconcilePhase("notes");
           sync.operations.setNotesProgress({ hydrated: 40, total: 200 });
           return null;`,
        );
        await goTo(device, "/syncing");
        await device.waitForText("Syncing notes... 40 / 200");
        await shoot("syncing");
      } finally {
        await device.close();
      }
    }
  } finally {
    await server.close();
  }
  return written;
}
