// Pictures of the real host's sign-in screens in both schemes at 1024x768 into build/screens/ (a
// look tool, not a test): the login screen, the sign-up form with an error and its code step with
// the countdown (against a fake server of its own), and the first-sync screen at 40 / 200.
import path from "node:path";
import { By, type WebDriver } from "selenium-webdriver";

import { startFakeServer } from "../fake-server/server";
import { waitFor } from "./app";
import { startInstance, type Instance } from "./instance";

async function field(driver: WebDriver, label: string) {
  return waitFor(`the field "${label}"`, async () => {
    const tag = await driver.findElement(By.xpath(`//label[normalize-space()='${label}']`));
    return driver.findElement(By.id((await tag.getAttribute("for")) ?? ""));
  });
}

async function signUp(driver: WebDriver, password: string, confirmation: string) {
  for (const [label, value] of [
    ["Email", "ann@example.com"],
    ["Password", password],
    ["Confirm password", confirmation],
  ] as const) {
    // Replaces what the field holds the way the page hears typing: one input event.
    await driver.executeScript(
      `const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
       setter.call(arguments[0], arguments[1]);
       arguments[0].dispatchEvent(new Event("input", { bubbles: true }));`,
      await field(driver, label),
      value,
    );
  }
  await driver.findElement(By.xpath("//button[normalize-space()='Sign up']")).click();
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
        await signUp(driver, "abc", "abd");
        await device.waitForText("Passwords do not match");
        await shoot("register-error");
        await signUp(driver, "correct horse", "correct horse");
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
