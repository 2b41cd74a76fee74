// One end-to-end instance of the real host, standing for one device: a profile of its own (HOME and
// XDG folders, so its own app folder and local storage), its own services (bus, keyring,
// notification stand-in, WebKitWebDriver: services.ts), its own dialog queue, opener log and
// screenshot file. The host is started and quit through the driver; a restart reuses the profile.
import { existsSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import path from "node:path";

import { appPath, makeProfile, openDriverSession, waitFor, type DriverSession } from "./app";
import { startServices, type Services } from "./services";

export type Profile = ReturnType<typeof makeProfile>;

/** What an instance of either engine offers the tests and the failure keeper. */
export interface Device {
  readonly name: string;
  readonly profile: Profile;
  readonly services: Services;
  /** The app's folder inside the profile ("app.pemra.desktop" under the data home). */
  readonly appDataDir: string;
  /** The first line of this file answers the next dialog (`PEMRA_TEST_DIALOG_QUEUE`). */
  readonly dialogQueue: string;
  /** The URLs the opener would have opened, one a line (`PEMRA_TEST_OPENER_LOG`). */
  readonly openerLog: string;
  /** The host log (`logs/Pemra.log` in the app's folder). */
  readonly hostLog: string;
  /** What the host has logged so far ("" before it logs anything). */
  readHostLog(): string;
  /** The route in the address's fragment ("/login"), once the booted page has one. */
  route(): Promise<string>;
  /** Resolves once the page shows `text` (a condition; the time limit only catches a hang). */
  waitForText(text: string): Promise<void>;
  /** The page's local storage entry, or null. */
  getLocalStorage(key: string): Promise<string | null>;
  setLocalStorage(key: string, value: string): Promise<void>;
  /** Runs `body` as an async function in the page with `invoke` bound to the page's own. */
  inPage<T>(body: string): Promise<T>;
  /** A PNG of what the window shows, written to `file`. */
  screenshot(file: string): Promise<void>;
  /** The page's log ring as text (what a bug report attaches). */
  readLogRing(): Promise<string>;
  /** Whether the page is running (started and not quit). */
  readonly running: boolean;
  start(): Promise<void>;
  quit(): Promise<void>;
  restart(): Promise<void>;
  /** Quits, ends the services and removes the profile. */
  close(): Promise<void>;
}

export interface Instance extends Device {
  /** The driver's session on the running host. */
  readonly session: DriverSession;
  /** The host process's id while it runs. */
  hostPid(): number | undefined;
}

export interface InstanceOptions {
  /** A name for failure folders and logs (default "device-<n>"). */
  name?: string;
  /** The host binary (default build/pemra). */
  binary?: string;
  /** More environment for the host (the driver passes its own environment on). */
  env?: Record<string, string>;
}

let instanceCount = 0;

/** The folders and files every instance has, from its profile. */
export function deviceFiles(profile: Profile) {
  const appDataDir = path.join(profile.env.XDG_DATA_HOME!, "app.pemra.desktop");
  return {
    appDataDir,
    dialogQueue: path.join(profile.root, "dialog-queue.txt"),
    openerLog: path.join(profile.root, "opened.txt"),
    hostLog: path.join(appDataDir, "logs", "Pemra.log"),
  };
}

// The processes WebKitWebDriver started: the host of the current session.
function childPids(pid: number): number[] {
  const out: number[] = [];
  try {
    for (const task of readdirSync(`/proc/${pid}/task`)) {
      const text = readFileSync(`/proc/${pid}/task/${task}/children`, "utf8").trim();
      if (text) out.push(...text.split(/\s+/).map(Number));
    }
  } catch {
    // the driver is gone
  }
  return out;
}

function alive(pid: number): boolean {
  try {
    process.kill(pid, 0);
    return !readFileSync(`/proc/${pid}/stat`, "utf8").includes(") Z ");
  } catch {
    return false;
  }
}

// A PNG is complete once its last chunk (IEND) is written.
function completePng(file: string): boolean {
  if (!existsSync(file)) return false;
  const bytes = readFileSync(file);
  return (
    bytes.length > 12 && bytes.subarray(bytes.length - 8, bytes.length - 4).toString("latin1") === "IEND"
  );
}

/**
 * Makes an instance (profile, services, files) without starting the host, so that a test can seed
 * the profile first; `start()` launches it.
 */
export async function createInstance(options: InstanceOptions = {}): Promise<Instance> {
  const name = options.name ?? `device-${++instanceCount}`;
  const profile = makeProfile();
  const files = deviceFiles(profile);
  const shotFile = path.join(profile.root, "screenshot.png");
  writeFileSync(files.dialogQueue, "");
  let services: Services;
  try {
    services = await startServices({
      ...profile.env,
      ...options.env,
      PEMRA_AUTOMATION: "1",
      PEMRA_TEST_SEAMS: "1",
      PEMRA_SCREENSHOT: shotFile,
      PEMRA_TEST_DIALOG_QUEUE: files.dialogQueue,
      PEMRA_TEST_OPENER_LOG: files.openerLog,
    });
  } catch (e) {
    profile.remove();
    throw e;
  }
  const binary = options.binary ?? appPath();
  let session: DriverSession | undefined;
  let host: number | undefined;

  const current = (): DriverSession => {
    if (!session) throw new Error(`${name} is not running`);
    return session;
  };

  const instance: Instance = {
    name,
    profile,
    services,
    ...files,
    get session() {
      return current();
    },
    get running() {
      return session !== undefined;
    },
    hostPid: () => host,
    readHostLog: () => (existsSync(files.hostLog) ? readFileSync(files.hostLog, "utf8") : ""),
    async start() {
      if (session) return;
      const before = new Set(childPids(services.driverPid));
      session = await openDriverSession(services.driverPort, binary);
      host = childPids(services.driverPid).find((pid) => !before.has(pid));
      await session.pageReady();
    },
    async quit() {
      if (!session) return;
      const ending = session;
      session = undefined;
      await ending.close();
      const pid = host;
      host = undefined;
      if (pid === undefined) return;
      try {
        await waitFor(`${name}'s host to exit`, async () => (alive(pid) ? undefined : true), 15_000);
      } catch (e) {
        process.kill(pid, "SIGKILL");
        throw e;
      }
    },
    async restart() {
      await instance.quit();
      await instance.start();
    },
    route: () => current().route(),
    async waitForText(text) {
      const script = "return document.body ? document.body.innerText.includes(arguments[0]) : false";
      await waitFor(`"${text}" on ${name}`, async () =>
        (await current().driver.executeScript(script, text)) === true ? true : undefined,
      );
    },
    getLocalStorage: (key) =>
      current().driver.executeScript<string | null>("return localStorage.getItem(arguments[0])", key),
    async setLocalStorage(key, value) {
      await current().driver.executeScript("localStorage.setItem(arguments[0], arguments[1])", key, value);
    },
    inPage: (body) => current().inPage(body),
    async screenshot(file) {
      const pid = host;
      if (pid === undefined) throw new Error(`${name} is not running`);
      writeFileSync(shotFile, "");
      process.kill(pid, "SIGUSR2");
      await waitFor(`${name}'s screenshot`, async () => (completePng(shotFile) ? true : undefined), 10_000);
      writeFileSync(file, readFileSync(shotFile));
    },
    readLogRing: () => current().driver.executeScript<string>("return window.__pemraReadLogRing?.() ?? ''"),
    async close() {
      try {
        await instance.quit();
      } finally {
        await services.stop();
        profile.remove();
      }
    },
  };
  return instance;
}

/** Makes an instance and starts its host on the fresh profile. */
export async function startInstance(options: InstanceOptions = {}): Promise<Instance> {
  const instance = await createInstance(options);
  try {
    await instance.start();
  } catch (e) {
    await instance.close();
    throw e;
  }
  return instance;
}
