// Pictures of every fixture in both schemes into build/screens/ (a look tool, not a test).
import { mkdir } from "node:fs/promises";
import path from "node:path";
import type { Page } from "playwright-core";
import { buildFixturePage, launchChromium, openFixture } from "./browser";

interface Screen {
  /** The picture's name; the fixture's own when there is no `fixture`. */
  name: string;
  fixture?: string;
  /** What a user does before the picture is taken. */
  prepare?: (page: Page) => Promise<void>;
}

async function fillSignUp(page: Page, email: string, password: string, confirmation: string) {
  await page.getByLabel("Email").fill(email);
  await page.getByLabel("Password", { exact: true }).fill(password);
  await page.getByLabel("Confirm password").fill(confirmation);
  await page.getByRole("button", { name: "Sign up" }).click();
}

const screens: Screen[] = [
  { name: "shared-pieces" },
  { name: "confirm-dialog" },
  { name: "display-name-dialog" },
  { name: "ready-gate" },
  { name: "first-screen" },
  {
    name: "login-error",
    fixture: "first-screen",
    prepare: async (page) => {
      await page.getByLabel("Email").fill("ann@example.com");
      await page.getByLabel("Password").fill("not the password");
      await page.getByRole("button", { name: "Log in" }).click();
      await page.getByRole("alert").waitFor();
    },
  },
  {
    name: "register-error",
    fixture: "register",
    prepare: async (page) => {
      await fillSignUp(page, "ann@example.com", "abc", "abd");
      await page.getByRole("alert").waitFor();
    },
  },
  {
    name: "register-code",
    fixture: "register",
    prepare: async (page) => {
      await fillSignUp(page, "ann@example.com", "correct horse", "correct horse");
      await page.getByLabel("Verification code").waitFor({ timeout: 60_000 });
      await page.getByLabel("Verification code").fill("123456");
    },
  },
  { name: "syncing" },
];

export async function takeScreens(outDir: string): Promise<string[]> {
  await buildFixturePage();
  await mkdir(outDir, { recursive: true });
  const browser = await launchChromium();
  const written: string[] = [];
  try {
    for (const screen of screens) {
      for (const scheme of ["light", "dark"] as const) {
        const page = await openFixture(browser, { fixture: screen.fixture ?? screen.name, scheme });
        await screen.prepare?.(page);
        const file = path.join(outDir, `${screen.name}-${scheme}.png`);
        await page.screenshot({ path: file });
        await page.close();
        written.push(file);
      }
    }
    // The committed previews: the light pieces and login screen at half size.
    for (const [fixture, name] of [
      ["shared-pieces", "shared-pieces-small"],
      ["first-screen", "login-small"],
    ] as const) {
      const page = await openFixture(browser, { fixture, scheme: "light" }, 0.5);
      const small = path.join(outDir, `${name}.png`);
      await page.screenshot({ path: small });
      await page.close();
      written.push(small);
    }
  } finally {
    await browser.close();
  }
  return written;
}
