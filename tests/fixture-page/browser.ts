// Builds the fixture page and opens its fixtures in Debian's chromium (never a downloaded browser).
// The pages are served from the build folder through request routing: no port is opened.
import { rmSync } from "node:fs";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { threadId } from "node:worker_threads";
import { type Browser, chromium, type Page } from "playwright-core";
import { build } from "vite";

const here = import.meta.dirname;
// One folder per process and thread: test files that build the page at the same time must not
// empty each other's folder while it is being served.
export const fixtureOutDir = path.join(here, "../../build/fixture-page", `${process.pid}-${threadId}`);
export const chromiumPath = "/usr/bin/chromium";
const origin = "http://fixture.invalid";

export async function buildFixturePage(): Promise<void> {
  // The config is loaded by bundling; the notice about the native loader does not apply.
  process.env.VITE_CONFIG_NATIVE_IGNORE_WARNING ??= "true";
  await build({
    configFile: path.join(here, "vite.config.ts"),
    configLoader: "bundle",
    build: { outDir: fixtureOutDir, emptyOutDir: true },
  });
}

/** Removes this process's build of the page (a test file's last step). */
export function removeFixturePage(): void {
  rmSync(fixtureOutDir, { recursive: true, force: true });
}

/** How every test run starts chromium: headless, and (the machine has no network) nothing may reach out on its own. */
export const chromiumLaunchOptions = {
  executablePath: chromiumPath,
  headless: true,
  args: [
    "--no-sandbox",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
    "--disable-default-apps",
    "--disable-breakpad",
  ],
} as const;

export function launchChromium(): Promise<Browser> {
  return chromium.launch({ ...chromiumLaunchOptions, args: [...chromiumLaunchOptions.args] });
}

const contentTypes: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
};

export interface FixtureOptions {
  fixture: string;
  scheme?: "light" | "dark";
  lang?: "en" | "fi";
}

/** The fixture page's query for `options` (light and English unless asked otherwise). */
export function fixtureQuery(options: FixtureOptions): string {
  return new URLSearchParams({
    fixture: options.fixture,
    scheme: options.scheme ?? "light",
    lang: options.lang ?? "en",
  }).toString();
}

export async function openFixture(browser: Browser, options: FixtureOptions, scale = 1): Promise<Page> {
  const page = await browser.newPage({ viewport: { width: 1024, height: 768 }, deviceScaleFactor: scale });
  await page.route(`${origin}/**`, async (route) => {
    const rel = decodeURIComponent(new URL(route.request().url()).pathname);
    const file = path.join(fixtureOutDir, path.normalize(rel));
    if (!file.startsWith(fixtureOutDir + path.sep)) return route.fulfill({ status: 404 });
    try {
      const body = await readFile(file);
      await route.fulfill({
        body,
        contentType: contentTypes[path.extname(file)] ?? "application/octet-stream",
      });
    } catch {
      await route.fulfill({ status: 404 });
    }
  });
  await page.goto(`${origin}/index.html?${fixtureQuery(options)}`);
  await page.waitForSelector("html[data-ready]");
  return page;
}
