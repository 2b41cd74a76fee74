// One device running the product page in Debian's chromium: the built page over http://127.0.0.1
// (pageServer.ts) with its commands bridged to a headless host on the device's profile and bus, and
// a persistent browser context in the profile, so that local storage survives a restart. The
// window and web-view commands are answered by the bridge; the zoom is tested in the real host.
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { type BrowserContext, chromium, type Page } from "playwright-core";

import { startHarness, type Harness } from "../harness";
import { chromiumLaunchOptions } from "../fixture-page/browser";
import { makeProfile, waitFor } from "./app";
import { deviceFiles, type Device } from "./instance";
import { startPageServer, type PageServer } from "./pageServer";
import { startServices } from "./services";

export interface ChromiumStartOptions {
  /** Runs before the page loads (route blocking, say). */
  beforeLoad?: (context: BrowserContext) => Promise<void>;
}

export interface ChromiumDevice extends Device {
  readonly server: PageServer;
  /** The headless host behind the bridge while the page runs. */
  readonly host: Harness;
  readonly context: BrowserContext;
  readonly page: Page;
  start(options?: ChromiumStartOptions): Promise<void>;
  restart(options?: ChromiumStartOptions): Promise<void>;
}

export interface ChromiumOptions {
  name?: string;
  /** The system's colour scheme the browser reports (default light). */
  colorScheme?: "light" | "dark";
  /** The language the browser reports (`navigator.language`; default the browser's own). */
  locale?: string;
}

let chromiumCount = 0;

// What the host puts into its page before the page's script runs, here from the headless host's
// own answers, with the bridge's address and the test flag the host sets in test mode.
async function initScript(host: Harness, bridge: string): Promise<string> {
  const os = {
    platform: await host.invoke<string>("plugin:os|platform"),
    version: await host.invoke<string>("plugin:os|version"),
    arch: await host.invoke<string>("plugin:os|arch"),
  };
  return `Object.defineProperty(window, "__PEMRA_OS__", { value: Object.freeze(${JSON.stringify(os)}) });
window.__PEMRA_BRIDGE__ = ${JSON.stringify(bridge)};
window.__pemraTestSeams = true;`;
}

/** Makes the device (profile, services, page server) without opening the page. */
export async function createChromiumInstance(options: ChromiumOptions = {}): Promise<ChromiumDevice> {
  const name = options.name ?? `chromium-${++chromiumCount}`;
  const profile = makeProfile();
  const files = deviceFiles(profile);
  writeFileSync(files.dialogQueue, "");
  let host: Harness | undefined;
  let lastHost: Harness | undefined;
  let context: BrowserContext | undefined;
  let page: Page | undefined;
  const services = await startServices(profile.env, false).catch((e: unknown) => {
    profile.remove();
    throw e;
  });
  const server = await startPageServer(() => host).catch(async (e: unknown) => {
    await services.stop();
    profile.remove();
    throw e;
  });
  const current = (): Page => {
    if (!page) throw new Error(`${name} is not running`);
    return page;
  };
  const evaluate = <T>(script: string, arg?: unknown): Promise<T> =>
    current().evaluate(({ script, arg }) => new Function("arg", script)(arg) as T, { script, arg });

  const device: ChromiumDevice = {
    name,
    profile,
    services,
    server,
    ...files,
    get host() {
      if (!host) throw new Error(`${name} is not running`);
      return host;
    },
    get context() {
      if (!context) throw new Error(`${name} is not running`);
      return context;
    },
    get page() {
      return current();
    },
    get running() {
      return page !== undefined;
    },
    // The headless host logs to its standard error; the last one's stays after it ends.
    readHostLog: () =>
      existsSync(files.hostLog) ? readFileSync(files.hostLog, "utf8") : (lastHost?.stderr() ?? ""),
    async start(startOptions = {}) {
      if (page) return;
      host = await startHarness({
        env: {
          ...profile.env,
          DBUS_SESSION_BUS_ADDRESS: services.bus,
          PEMRA_TEST_DIALOG_QUEUE: files.dialogQueue,
          PEMRA_TEST_OPENER_LOG: files.openerLog,
        },
      });
      lastHost = host;
      context = await chromium.launchPersistentContext(path.join(profile.root, "chromium"), {
        ...chromiumLaunchOptions,
        args: [...chromiumLaunchOptions.args],
        viewport: { width: 1024, height: 768 },
        colorScheme: options.colorScheme ?? "light",
        ...(options.locale ? { locale: options.locale } : {}),
      });
      await context.addInitScript(await initScript(host, server.bridge));
      await startOptions.beforeLoad?.(context);
      page = context.pages()[0] ?? (await context.newPage());
      await page.goto(`${server.origin}/index.html`);
    },
    async quit() {
      const [closingContext, closingHost] = [context, host];
      page = undefined;
      context = undefined;
      host = undefined;
      await closingContext?.close();
      await closingHost?.close();
    },
    async restart(startOptions) {
      await device.quit();
      await device.start(startOptions);
    },
    async route() {
      return waitFor("a route", async () => {
        const hash = new URL(current().url()).hash;
        return hash.startsWith("#/") ? hash.slice(1) : undefined;
      });
    },
    async waitForText(text) {
      await waitFor(`"${text}" on ${name}`, async () =>
        (await evaluate<boolean>(
          "return document.body ? document.body.innerText.includes(arg) : false",
          text,
        ))
          ? true
          : undefined,
      );
    },
    getLocalStorage: (key) => evaluate<string | null>("return localStorage.getItem(arg)", key),
    async setLocalStorage(key, value) {
      await evaluate("localStorage.setItem(arg[0], arg[1])", [key, value]);
    },
    inPage: <T>(body: string) =>
      evaluate<T>(
        `const invoke = window.__pemraInvoke;
         return (async () => { ${body} })().catch((e) => ({ thrown: String(e && e.message) }));`,
      ),
    async screenshot(file) {
      await current().screenshot({ path: file });
    },
    readLogRing: () => evaluate<string>("return window.__pemraReadLogRing?.() ?? ''"),
    async close() {
      try {
        await device.quit();
      } finally {
        await server.close();
        await services.stop();
        profile.remove();
      }
    },
  };
  return device;
}
