// The notes store's session side against the real host: resuming with the keychain (the real
// Secret Service), confirming the session and checking the client version at the fake server.
import { randomUUID } from "node:crypto";
import { afterEach, describe, expect, it, vi } from "vitest";

import { logger } from "../../host/logger";
import { closeDatabase } from "../../db";
import { dbHostForFile } from "../../db/testHost";
import { hasSecretService } from "../../../tests/unit/desktop/session-bus";
import { Keychain } from "../device/keychain";
import { fakeApi, fakeServerClient, storeFixture } from "./notesStoreTestSupport";

const host = dbHostForFile();
afterEach(async () => {
  vi.restoreAllMocks();
  await closeDatabase();
});

const fetches = () => host.sent.filter((s) => s.cmd === "plugin:http|fetch");

/** A new account at the fake server with one session; its user id and token. */
async function fakeAccount(): Promise<{ userId: string; token: string }> {
  const api = fakeServerClient();
  const bytes = new Uint8Array(16);
  const { registration_id } = await api.register({
    email: `notes-${randomUUID()}@test.pemra`,
    auth_secret: bytes,
    argon2_salt: bytes,
    argon2_memory: 1,
    argon2_iterations: 1,
    argon2_parallelism: 1,
    public_key: bytes,
    encrypted_data_key: bytes,
    encrypted_keypair_seed: bytes,
  });
  const res = await fetch(`${fakeApi}/__test/verification-code?registration_id=${registration_id}`);
  const { code } = (await res.json()) as { code: string };
  const session = await api.verifyEmail({ registration_id, code });
  return { userId: session.user_id, token: session.session_token };
}

async function setVersionRecord(userId: string, record: Record<string, string>): Promise<void> {
  const query = new URLSearchParams({ user_id: userId, ...record });
  const res = await fetch(`${fakeApi}/__test/version-info?${query}`);
  expect(res.status).toBe(200);
}

describe.skipIf(!hasSecretService())("resuming a session", () => {
  it("stays logged out without a keychain entry", async () => {
    const info = vi.spyOn(logger, "info");
    const f = await storeFixture(host, { account: "server", keychain: new Keychain(randomUUID()) });
    await f.store.operations.resumeSession();
    expect([f.store.get("isLoggedIn"), f.store.get("isLocalOnly"), f.accountRepo.getDataKey()]).toEqual([
      false,
      false,
      null,
    ]);
    expect(info).toHaveBeenCalledWith("resumeSession: no data key in keychain");
  });

  it("opens a local notebook with its stored key, and confirming it asks the server nothing", async () => {
    const keychain = new Keychain(randomUUID());
    const key = new Uint8Array(32).fill(7);
    await keychain.setDataKey(key);
    const f = await storeFixture(host, { account: "local", keychain });
    await f.store.operations.resumeSession();
    await keychain.clearDataKey();
    expect([f.store.get("isLoggedIn"), f.store.get("isLocalOnly"), f.accountRepo.getDataKey()]).toEqual([
      true,
      true,
      key,
    ]);
    await f.store.operations.confirmSession();
    expect(fetches()).toEqual([]);
    expect(f.sessionInvalid.count).toBe(0);
  });
});

describe("confirming a session", () => {
  it.each([
    ["invalid", "unknown-token", 1],
    ["offline", "hang-token", 0],
  ])("%s (token %s) calls onSessionInvalid %i times", async (result, token, calls) => {
    const info = vi.spyOn(logger, "info");
    const api = fakeServerClient({ token, sessionCheckTimeoutMs: 300 });
    const f = await storeFixture(host, { account: "server", api });
    f.store.operations.setLoggedIn(true);
    await f.store.operations.confirmSession();
    expect(info).toHaveBeenCalledWith(`confirmSession: validateSession=${result}`);
    expect(f.sessionInvalid.count).toBe(calls);
    expect(f.store.get("isLoggedIn")).toBe(true);
  });

  it("sends nothing while logged out", async () => {
    const f = await storeFixture(host, { account: "server" });
    await f.store.operations.confirmSession();
    expect(fetches()).toEqual([]);
  });
});

describe("checking the client version", () => {
  it.each([
    [{ min_client_version: "1.1.0", latest_desktop_version: "1.2.0" }, true, ["1.2.0"]],
    [{ min_client_version: "1.0.0", latest_desktop_version: "1.0.5" }, false, []],
    [{ min_client_version: "1.0.0", latest_desktop_version: "1.0.6-beta" }, false, ["1.0.6-beta"]],
  ])("%j: outdated %s, newer versions %j", async (record, outdated, newer) => {
    const account = await fakeAccount();
    await setVersionRecord(account.userId, record);
    const f = await storeFixture(host, {
      account: "server",
      api: fakeServerClient({ token: account.token }),
    });
    await f.store.operations.checkClientVersion();
    expect([f.store.get("clientOutdated"), f.newerVersions]).toEqual([outdated, newer]);
  });

  it("leaves everything as it was when the fetch fails", async () => {
    const info = vi.spyOn(logger, "info");
    // The storage port has no API: the fetch fails with the status it answers.
    const api = fakeServerClient({ origin: "http://127.0.0.1:9000" });
    const f = await storeFixture(host, { account: "server", api });
    await f.store.operations.checkClientVersion();
    expect(info).toHaveBeenCalledWith(expect.stringMatching(/^checkClientVersion: version fetch failed: \S/));
    expect([f.store.get("clientOutdated"), f.newerVersions]).toEqual([false, []]);
  });
});
