// The desktop services of one end-to-end instance: one scripts/session-services.sh process holding
// the instance's own session bus, unlocked keyring, notification stand-in and (for the real host)
// WebKitWebDriver. Two instances never share a bus, a keyring or a notification log.
import { spawn } from "node:child_process";
import path from "node:path";
import { createInterface } from "node:readline";

import { fakeNotificationsPath } from "../unit/desktop/fake-notifications";
import { freePort, repoRoot, waitFor } from "./app";

export interface Services {
  /** DBUS_SESSION_BUS_ADDRESS of the instance's bus. */
  readonly bus: string;
  /** The WebKitWebDriver's port, or 0 when none was asked for. */
  readonly driverPort: number;
  readonly driverPid: number;
  /** Every notification the stand-in got so far, in order. */
  readonly notifications: Record<string, unknown>[];
  /** What the services wrote to standard error (the driver's and the keyring's complaints). */
  stderr(): string;
  /** Ends the services (the driver by its pid) and waits for the process to go. */
  stop(): Promise<void>;
}

/**
 * Starts the services with `env` (the profile's directories and the host's test settings, which
 * the driver hands to the host it launches). `driver: false` leaves the driver out.
 */
export async function startServices(env: Record<string, string>, driver = true): Promise<Services> {
  const driverPort = driver ? await freePort() : 0;
  const childEnv: Record<string, string | undefined> = {
    ...process.env,
    ...env,
    PEMRA_FAKE_NOTIFICATIONS: fakeNotificationsPath,
    PEMRA_DRIVER_PORT: driver ? String(driverPort) : "",
  };
  // A bus of its own even inside a run that already has one.
  delete childEnv.DBUS_SESSION_BUS_ADDRESS;
  delete childEnv.PEMRA_SESSION_SERVICES;
  const child = spawn(
    "bash",
    [
      path.join(repoRoot, "scripts/session-services.sh"),
      path.join(repoRoot, "tests/e2e/instance-services.sh"),
    ],
    { env: childEnv, stdio: ["pipe", "pipe", "pipe"] },
  );
  let err = "";
  child.stderr.on("data", (c: Buffer) => (err += c.toString("utf8")));
  const exited = new Promise<void>((resolve) => child.on("exit", () => resolve()));
  let bus = "";
  let driverPid = 0;
  let ready = false;
  const notifications: Record<string, unknown>[] = [];
  createInterface({ input: child.stdout }).on("line", (line) => {
    if (line.startsWith("bus ")) bus = line.slice(4);
    else if (line.startsWith("driver ")) driverPid = Number(line.slice(7));
    else if (line.startsWith("{")) {
      const value = JSON.parse(line) as Record<string, unknown>;
      if (value.ready) ready = true;
      else notifications.push(value);
    }
  });
  let gone = false;
  void exited.then(() => (gone = true));
  await waitFor(
    "the instance's bus and notification stand-in",
    async () => {
      if (gone) throw new Error(`the services ended: ${err}`);
      return ready && bus !== "" ? true : undefined;
    },
    20_000,
  );
  return {
    bus,
    driverPort,
    driverPid,
    notifications,
    stderr: () => err,
    async stop() {
      child.stdin.end();
      const ended = await Promise.race([
        exited.then(() => true),
        new Promise<boolean>((r) => setTimeout(() => r(false), 10_000)),
      ]);
      if (!ended && child.pid !== undefined) {
        process.kill(child.pid, "SIGTERM");
        await exited;
      }
    },
  };
}
