// The instances of one test file, made through `devicesForFile()`. One made inside a test is closed
// after that test, one made in `beforeAll` after the file; on a failed test each open one first
// leaves a screenshot, its host log and its page's log ring under build/e2e/<test name>/<name>/,
// and the file's other keepers (the fake server's request log) their files beside them.
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import path from "node:path";
import { afterAll, afterEach, beforeAll, expect } from "vitest";

import { startFakeServer, type FakeServer, type LoggedRequest } from "../fake-server/server";
import { repoRoot } from "./app";
import { createChromiumInstance, type ChromiumDevice, type ChromiumOptions } from "./chromium";
import { createInstance, startInstance, type Device, type Instance, type InstanceOptions } from "./instance";

export const failureRoot = path.join(repoRoot, "build", "e2e");

/** A test's name as a folder name: its describe and test names, plain characters only. */
export function failureFolder(fullName: string): string {
  const plain = fullName
    .replace(/[^A-Za-z0-9._-]+/g, "-")
    .replace(/^-+|-+$/g, "")
    .slice(0, 120);
  return path.join(failureRoot, plain || "test");
}

/** Writes what `device` can still show into `dir`; each piece that fails is noted, not thrown. */
export async function keepFailureArtifacts(device: Device, dir: string): Promise<void> {
  mkdirSync(dir, { recursive: true });
  const notes: string[] = [];
  const attempt = async (what: string, work: () => Promise<void>) => {
    try {
      await work();
    } catch (e) {
      notes.push(`${what}: ${e instanceof Error ? e.message : String(e)}`);
    }
  };
  if (device.running) {
    await attempt("screenshot", () => device.screenshot(path.join(dir, "screenshot.png")));
    await attempt("log ring", async () =>
      writeFileSync(path.join(dir, "log-ring.txt"), await device.readLogRing()),
    );
  } else notes.push("not running: no screenshot or log ring");
  await attempt("host log", async () => {
    const log = device.readHostLog();
    if (log === "") notes.push(`host log: nothing in ${device.hostLog}`);
    else writeFileSync(path.join(dir, "Pemra.log"), log);
  });
  writeFileSync(path.join(dir, "services.txt"), device.services.stderr());
  if (notes.length > 0) writeFileSync(path.join(dir, "missing.txt"), `${notes.join("\n")}\n`);
}

export interface FileDevices {
  /** Makes an instance of the real host without starting it (seed its profile, then `start()`). */
  create(options?: InstanceOptions): Promise<Instance>;
  /** Makes and starts an instance of the real host. */
  start(options?: InstanceOptions): Promise<Instance>;
  /** Makes a device running the product page in chromium, not yet started. */
  chromium(options?: ChromiumOptions): Promise<ChromiumDevice>;
  /** Hands over a device made elsewhere, to be kept on failure and closed. */
  adopt<T extends Device>(device: T): T;
  /** On every failed test of the file, also writes what `read` gives into `file` (say, a server's log). */
  keepOnFailure(file: string, read: () => string): void;
}

/** The fake server's request log as a failure keeps it: session tokens cut short. */
export function requestLogText(requests: readonly LoggedRequest[]): string {
  const cut = (text: string) => text.replace(/(Bearer |token=)([^&\s]{8})[^&\s]*/g, "$1$2…");
  const shown = requests.map((r) => ({
    ...r,
    url: cut(r.url),
    headers: {
      ...r.headers,
      ...(r.headers.authorization ? { authorization: cut(r.headers.authorization) } : {}),
    },
  }));
  return `${JSON.stringify(shown, null, 2)}\n`;
}

/** The instances of the calling test file (registers its afterEach and afterAll hooks). */
export function devicesForFile(): FileDevices {
  // Each device with the full name of the test that made it (undefined in a file's hooks).
  const devices: { device: Device; test: string | undefined }[] = [];
  const extras: { file: string; read: () => string }[] = [];
  const closeAll = async (which: (test: string | undefined) => boolean) => {
    for (const entry of devices.filter((d) => which(d.test)).reverse()) {
      devices.splice(devices.indexOf(entry), 1);
      await entry.device.close().catch(() => undefined);
    }
  };
  afterEach(async ({ task }) => {
    if (task.result?.state === "fail") {
      const names = [task.name];
      for (let suite = task.suite; suite && suite.name; suite = suite.suite) names.unshift(suite.name);
      const dir = failureFolder(names.join(" "));
      // Only this failure's traces: an earlier run's go first.
      rmSync(dir, { recursive: true, force: true });
      for (const { device } of devices) await keepFailureArtifacts(device, path.join(dir, device.name));
      for (const { file, read } of extras) {
        mkdirSync(dir, { recursive: true });
        writeFileSync(path.join(dir, file), read());
      }
      console.error(`end-to-end failure: kept ${path.relative(repoRoot, dir)}/`);
    }
    const current = expect.getState().currentTestName;
    await closeAll((test) => test !== undefined && test === current);
  });
  afterAll(() => closeAll(() => true));
  const adopt = <T extends Device>(device: T): T => {
    devices.push({ device, test: expect.getState().currentTestName });
    return device;
  };
  return {
    create: async (options) => adopt(await createInstance(options)),
    start: async (options) => adopt(await startInstance(options)),
    chromium: async (options) => adopt(await createChromiumInstance(options)),
    adopt,
    keepOnFailure: (file, read) => void extras.push({ file, read }),
  };
}

/**
 * A fake server for the calling file (its ports are fixed; end-to-end files run one at a time),
 * started before its tests and closed after them; a failed test keeps its request log beside the
 * artefacts of the file's `devices`. A file that drives a session of its own instead of devices
 * leaves `devices` out: the log then goes to the failed test's folder alone. Call it before the
 * file's own hooks so that they find the server started and are done before it closes.
 */
export function fakeServerForFile(devices: FileDevices = devicesForFile()): { readonly current: FakeServer } {
  let server: FakeServer | undefined;
  beforeAll(async () => {
    server = await startFakeServer();
  });
  afterAll(() => server?.close());
  devices.keepOnFailure("fake-requests.json", () => (server ? requestLogText(server.requests) : ""));
  return {
    get current() {
      if (!server) throw new Error("the fake server has not started");
      return server;
    },
  };
}
