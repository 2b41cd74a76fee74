// The keychain against the real Secret Service (the unlocked gnome-keyring that
// scripts/session-services.sh starts) through the real host.
import { execFileSync } from "node:child_process";
import { randomUUID } from "node:crypto";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { forwardLoggerToHost, logger } from "../../host/logger";
import { setTransport } from "../../host/invoke";
import { appendLogLine, readLogRing } from "../../host/logRing";
import { hasSecretService } from "../../../tests/unit/desktop/session-bus";
import { harnessForFile, startHarness } from "../../../tests/harness";
import { Keychain, keychainService } from "./keychain";

const host = harnessForFile();

// The ring is filled as on the page, so that the tests can show the keychain stays out of it.
const facade = { ...logger };
beforeAll(() => forwardLoggerToHost(undefined, appendLogLine));
afterAll(() => void Object.assign(logger, facade));

const lookup = (user: string) =>
  execFileSync("secret-tool", ["lookup", "service", keychainService, "user", user], {
    stdio: ["ignore", "pipe", "pipe"],
  });

describe.skipIf(!hasSecretService())("keychain over the Secret Service", () => {
  it("stores and reads every byte, is found under its user, and reads null once cleared", async () => {
    const userId = randomUUID();
    const keychain = new Keychain(userId);
    const key = Uint8Array.from({ length: 32 }, (_, i) => (i % 7 === 0 ? 0x00 : (i * 53) & 0xff));
    await keychain.setDataKey(key);
    expect(await keychain.getDataKey()).toEqual(key);
    expect(new Uint8Array(lookup(`data-key:${userId}`))).toEqual(key);

    await keychain.clearDataKey();
    await keychain.clearDataKey(); // nothing left to delete: still no error
    expect(await keychain.getDataKey()).toBeNull();

    // The host's log reaches its standard error on a pipe of its own, after the reply.
    await vi.waitFor(() =>
      expect(host.current.stderr()).toContain("[INFO] keychain.getDataKey: got null bytes\n"),
    );
    const log = host.current.stderr();
    expect(log).toContain("[INFO] keychain.setDataKey: storing 32 bytes\n");
    expect(log).toContain("[INFO] keychain.getDataKey: got 32 bytes\n");
    expect(log).not.toContain(key.join(","));
    expect(readLogRing() ?? "").not.toContain("keychain");
  });

  it("a read started ahead answers the next read once, and a write in between is not hidden by it", async () => {
    const keychain = new Keychain(randomUUID());
    await keychain.setDataKey(Uint8Array.of(1));
    keychain.readAhead();
    expect(await keychain.getDataKey()).toEqual(Uint8Array.of(1));
    keychain.readAhead();
    await keychain.setDataKey(Uint8Array.of(2));
    expect(await keychain.getDataKey()).toEqual(Uint8Array.of(2));
    keychain.readAhead();
    await keychain.clearDataKey();
    expect(await keychain.getDataKey()).toBeNull();
  });

  it('without a user id keeps the login database\'s entry under "data-key"', async () => {
    const keychain = new Keychain();
    await keychain.setDataKey(Uint8Array.of(9, 0, 9));
    expect([...lookup("data-key")]).toEqual([9, 0, 9]);
    await keychain.clearDataKey();
    expect(await keychain.getDataKey()).toBeNull();
  });

  it("refuses to store an empty key", async () => {
    await expect(new Keychain(randomUUID()).setDataKey(new Uint8Array(0))).rejects.toThrow(
      "must not be empty",
    );
  });
});

describe("keychain without a Secret Service", () => {
  it("reads null and logs the failure at error level; clearing throws nothing", async () => {
    const away = await startHarness({ env: { DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent/bus" } });
    setTransport(away.transport);
    try {
      const keychain = new Keychain(randomUUID());
      expect(await keychain.getDataKey()).toBeNull();
      await keychain.clearDataKey();
      await vi.waitFor(() =>
        expect(away.stderr()).toMatch(/\[ERROR\] keychain\.getDataKey failed: credential store: .+\n/),
      );
      expect(readLogRing() ?? "").not.toContain("keychain");
    } finally {
      setTransport(host.current.transport);
      await away.close();
    }
  });
});
