// The two-device bench: each device in a module graph of its own, so that the page-wide pieces
// (invoke's transport, the open database, the transaction counter, the logger facade) are its
// own, with its own harness host, database file, API client and engine, all against the one
// shared fake server.
import { vi } from "vitest";
import type { Device, DeviceOptions } from "./device";

/** Opens a device in a fresh module graph. */
export async function loadDevice(options: DeviceOptions = {}): Promise<Device> {
  vi.resetModules();
  const { openDevice } = await import("./device");
  return openDevice(options);
}

/** Two devices of one new account: A registered it, B logged in. */
export async function openDevicePair(
  options: Omit<DeviceOptions, "account"> = {},
): Promise<{ a: Device; b: Device; close(): Promise<void> }> {
  const a = await loadDevice(options);
  const b = await loadDevice({ ...options, account: a.account });
  return {
    a,
    b,
    close: async () => {
      await Promise.all([a.close(), b.close()]);
    },
  };
}
