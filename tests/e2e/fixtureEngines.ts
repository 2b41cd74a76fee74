// The fixture page (tests/fixture-page/) in both engines, served by the page server under /fixture/:
// chromium through playwright-core, and WebKitGTK's MiniBrowser under WebKitWebDriver (on a bus of
// its own), each with a 1024x768 viewport. Layout-dependent component tests and component
// screenshots run here before the component's screen exists.
import { Builder, Capabilities, Key, type WebDriver } from "selenium-webdriver";
import { type Browser, chromium, type Page } from "playwright-core";
import { afterAll, beforeAll } from "vitest";

import {
  buildFixturePage,
  chromiumLaunchOptions,
  fixtureQuery,
  type FixtureOptions,
} from "../fixture-page/browser";
import { makeProfile, waitFor } from "./app";
import { startPageServer, type PageServer } from "./pageServer";
import { startServices, type Services } from "./services";

export const miniBrowserPath = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
export const fixtureViewport = { width: 1024, height: 768 } as const;

export type FixtureEngine = "chromium" | "webkitgtk";

export interface FixtureView {
  readonly engine: FixtureEngine;
  /** Opens a fixture; resolves once it is drawn (the page's `data-ready`). */
  open(options: FixtureOptions): Promise<void>;
  /** Runs `body` (a function body; `return` answers) in the page. */
  evaluate<T>(body: string): Promise<T>;
  /** A PNG of the viewport. */
  screenshot(): Promise<Buffer>;
  /** Keys pressed one after another on the focused element, each one key or keys held together ("Control+b"). */
  press(...keys: string[]): Promise<void>;
  close(): Promise<void>;
}

const readyCheck = "return document.documentElement.hasAttribute('data-ready')";

async function chromiumView(server: PageServer): Promise<FixtureView> {
  const browser: Browser = await chromium.launch({
    ...chromiumLaunchOptions,
    args: [...chromiumLaunchOptions.args],
  });
  const page: Page = await browser.newPage({ viewport: fixtureViewport });
  const evaluate = <T>(body: string) => page.evaluate(`(() => { ${body} })()`) as Promise<T>;
  return {
    engine: "chromium",
    async open(options) {
      await page.goto(`${server.origin}/fixture/index.html?${fixtureQuery(options)}`);
      await page.waitForSelector("html[data-ready]");
    },
    evaluate,
    screenshot: () => page.screenshot(),
    async press(...keys) {
      for (const key of keys) await page.keyboard.press(key);
    },
    close: () => browser.close(),
  };
}

async function webkitView(server: PageServer): Promise<FixtureView> {
  const profile = makeProfile();
  let services: Services | undefined;
  let driver: WebDriver | undefined;
  try {
    services = await startServices(profile.env);
    const caps = new Capabilities();
    caps.setBrowserName("MiniBrowser");
    caps.set("webkitgtk:browserOptions", { binary: miniBrowserPath, args: ["--automation"] });
    const port = services.driverPort;
    driver = await waitFor("the web driver", async () =>
      new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(caps).build(),
    );
    // The window's frame and toolbar take their share: size the window until the viewport fits.
    const window = driver.manage().window();
    await window.setRect({ ...fixtureViewport });
    const inner = await driver.executeScript<[number, number]>("return [innerWidth, innerHeight]");
    await window.setRect({
      width: 2 * fixtureViewport.width - inner[0],
      height: 2 * fixtureViewport.height - inner[1],
    });
  } catch (e) {
    await driver?.quit().catch(() => undefined);
    await services?.stop();
    profile.remove();
    throw e;
  }
  const session = driver;
  const started = services;
  return {
    engine: "webkitgtk",
    async open(options) {
      await session.get(`${server.origin}/fixture/index.html?${fixtureQuery(options)}`);
      await waitFor("the drawn fixture", async () =>
        (await session.executeScript(readyCheck)) ? true : undefined,
      );
    },
    evaluate: <T>(body: string) => session.executeScript<T>(body),
    screenshot: async () => Buffer.from(await session.takeScreenshot(), "base64"),
    async press(...keys) {
      let chain = session.actions();
      for (const key of keys) {
        const named: Record<string, string> = { Control: Key.CONTROL, Enter: Key.ENTER };
        const codes = key.split("+").map((k) => named[k] ?? k);
        for (const code of codes) chain = chain.keyDown(code);
        for (const code of [...codes].reverse()) chain = chain.keyUp(code);
      }
      await chain.perform();
    },
    async close() {
      await session.quit().catch(() => undefined);
      await started.stop();
      profile.remove();
    },
  };
}

/** Opens a view of the fixture page in `engine`. Build the fixture page first (`buildFixturePage`). */
export function openFixtureView(engine: FixtureEngine, server: PageServer): Promise<FixtureView> {
  return engine === "chromium" ? chromiumView(server) : webkitView(server);
}

/** The width and height a PNG's header states. */
export function pngSize(png: Buffer): { width: number; height: number } {
  return { width: png.readUInt32BE(16), height: png.readUInt32BE(20) };
}

/**
 * One view of the fixture page in `engine` for the test file: the page built and served and the
 * view opened before its tests, both closed after them.
 */
export function fixtureViewForFile(engine: FixtureEngine): { readonly current: FixtureView } {
  let server: PageServer | undefined;
  let view: FixtureView | undefined;
  beforeAll(async () => {
    await buildFixturePage();
    server = await startPageServer(() => undefined);
    view = await openFixtureView(engine, server);
  });
  afterAll(async () => {
    await view?.close();
    await server?.close();
  });
  return {
    get current() {
      if (!view) throw new Error("the fixture view is opened before the file's tests");
      return view;
    },
  };
}
