// Helpers for end-to-end tests of the real host binary under a display (see scripts/e2e.sh).
import { execFile, spawn, type ChildProcess } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { Builder, Capabilities, type WebDriver } from "selenium-webdriver";

const run = promisify(execFile);
export const repoRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

/** The application binary: $PEMRA_APP, else build/pemra in this checkout. */
export function appPath(): string {
  return process.env.PEMRA_APP ?? path.join(repoRoot, "build", "pemra");
}

/** A fresh HOME and XDG directories for one run of the application. */
export function makeProfile(): { root: string; env: Record<string, string>; remove(): void } {
  const root = mkdtempSync(path.join(tmpdir(), "pemra-e2e-"));
  const env: Record<string, string> = {};
  for (const [name, sub] of Object.entries({
    HOME: "home",
    XDG_DATA_HOME: "data",
    XDG_CONFIG_HOME: "config",
    XDG_CACHE_HOME: "cache",
  })) {
    const dir = path.join(root, sub);
    mkdirSync(dir, { recursive: true, mode: 0o700 });
    env[name] = dir;
  }
  return { root, env, remove: () => rmSync(root, { recursive: true, force: true }) };
}

export interface RunningApp {
  child: ChildProcess;
  /** Everything written to standard output so far. */
  stdout(): string;
  stderr(): string;
  exited: Promise<number | null>;
}

export function launchApp(args: string[], env: Record<string, string>): RunningApp {
  const child = spawn(appPath(), args, {
    env: { ...process.env, ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let out = "";
  let err = "";
  child.stdout?.on("data", (c: Buffer) => (out += c.toString("utf8")));
  child.stderr?.on("data", (c: Buffer) => (err += c.toString("utf8")));
  const exited = new Promise<number | null>((resolve) => child.on("exit", (code) => resolve(code)));
  return { child, stdout: () => out, stderr: () => err, exited };
}

/** Polls `check` until it returns a value other than undefined (or throws after `limitMs`). */
export async function waitFor<T>(
  what: string,
  check: () => Promise<T | undefined>,
  limitMs = 30_000,
): Promise<T> {
  const end = Date.now() + limitMs;
  let last: unknown;
  for (;;) {
    try {
      const v = await check();
      if (v !== undefined) return v;
    } catch (e) {
      last = e;
    }
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}${last ? `: ${String(last)}` : ""}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

export async function x(cmd: string, ...args: string[]): Promise<string> {
  const { stdout } = await run(cmd, args, { env: process.env });
  return stdout;
}

/** The text on the display's clipboard (xclip), "" when nothing holds it. */
export async function readClipboard(): Promise<string> {
  try {
    return await x("xclip", "-selection", "clipboard", "-o");
  } catch {
    return ""; // xclip fails when no program owns the clipboard
  }
}

/**
 * Puts `text` on the display's clipboard. xclip stays behind to serve it (until another program
 * takes the clipboard or the display ends); the call returns once it owns the clipboard.
 */
export async function writeClipboard(text: string): Promise<void> {
  const child = spawn("xclip", ["-selection", "clipboard", "-i"], { stdio: ["pipe", "ignore", "inherit"] });
  const exited = new Promise<number | null>((resolve) => child.on("exit", resolve));
  child.stdin.end(text);
  const code = await exited;
  if (code !== 0) throw new Error(`xclip failed (exit ${code})`);
}

export interface XWindow {
  id: string;
  title: string;
  width: number;
  height: number;
  viewable: boolean;
}

/** The visible top-level windows titled exactly `title`. */
export async function findWindows(title: string): Promise<string[]> {
  try {
    return (await x("xdotool", "search", "--onlyvisible", "--name", `^${title}$`))
      .split("\n")
      .filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

export async function windowInfo(id: string): Promise<XWindow> {
  const info = await x("xwininfo", "-id", id);
  const num = (label: string) => Number(new RegExp(`${label}:\\s+(\\d+)`).exec(info)?.[1]);
  return {
    id,
    title: /xwininfo: Window id: \S+ "(.*)"/.exec(info)?.[1] ?? "",
    width: num("Width"),
    height: num("Height"),
    viewable: /Map State:\s+IsViewable/.test(info),
  };
}

export async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.listen(0, "127.0.0.1", () => {
      const address = server.address();
      server.close(() => (typeof address === "object" && address ? resolve(address.port) : reject()));
    });
  });
}

export interface DriverSession {
  driver: WebDriver;
  /**
   * Runs `body` as an async function in the page, with `invoke` bound to the page's test handle
   * and `prelude` before it; a thrown error comes back as `{ thrown: message }`.
   */
  inPage<T>(body: string, prelude?: string): Promise<T>;
  /** Resolves once the page's test handle is there. */
  pageReady(): Promise<void>;
  /** The route in the address's fragment (such as "/login"), once the booted page has one. */
  route(): Promise<string>;
  /**
   * Resolves once the page's own boot has built the stores (its database open, its migrations'
   * transaction ids spent); a script that opens another account must wait for it.
   */
  storesReady(): Promise<void>;
  close(): Promise<void>;
}

/**
 * Starts WebKitWebDriver and a session on the application in automation mode (no uniqueness,
 * automation allowed) of `binary`; the page's `window.__pemraInvoke` is available for scripts.
 */
export async function startDriverSession(
  env: Record<string, string>,
  binary = appPath(),
): Promise<DriverSession> {
  const port = await freePort();
  const driverProcess = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env: { ...process.env, ...env, PEMRA_AUTOMATION: "1", PEMRA_TEST_SEAMS: "1" },
    stdio: ["ignore", "ignore", "inherit"],
  });
  const session = await openDriverSession(port, binary);
  return {
    ...session,
    async close() {
      await session.close();
      driverProcess.kill();
    },
  };
}

/**
 * A session on the application of `binary` through the WebKitWebDriver already listening on
 * `port` (the application gets the driver's environment); `close` ends the session only.
 */
export async function openDriverSession(port: number, binary = appPath()): Promise<DriverSession> {
  const caps = new Capabilities();
  caps.setBrowserName("pemra");
  caps.set("webkitgtk:browserOptions", { binary, args: ["--automation"] });
  const driver = await waitFor("the web driver", async () => {
    return new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities(caps).build();
  });
  return {
    driver,
    inPage: <T>(body: string, prelude = "") =>
      driver.executeAsyncScript<T>(
        `const done = arguments[arguments.length - 1];
         const invoke = window.__pemraInvoke;
         ${prelude}
         (async () => { ${body} })().then(done, (e) => done({ thrown: String(e && e.message) }));`,
      ),
    async pageReady() {
      await waitFor("the page", async () =>
        (await driver.executeScript("return typeof window.__pemraInvoke")) === "function" ? true : undefined,
      );
    },
    async route() {
      return waitFor("a route", async () => {
        const hash = new URL(await driver.getCurrentUrl()).hash;
        return hash.startsWith("#/") ? hash.slice(1) : undefined;
      });
    },
    async storesReady() {
      const ready = "return window.__pemraSession?.getAppEventsStore().get('storeReady') === true";
      await waitFor("the stores", async () =>
        (await driver.executeScript(ready)) === true ? true : undefined,
      );
    },
    async close() {
      await driver.quit().catch(() => undefined);
    },
  };
}
