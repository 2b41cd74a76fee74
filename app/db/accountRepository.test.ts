import { afterEach, describe, expect, it, vi } from "vitest";

import { AccountRepository, type AccountUpsert } from "./accountRepository";
import { blobParamsOutsideTransaction } from "./blobColumns";
import { closeDatabase, openDatabase } from "./database";
import { logger } from "../host/logger";
import { dbHostForFile } from "./testHost";

const { sent, freshFile } = dbHostForFile();
afterEach(async () => {
  vi.restoreAllMocks();
  await closeDatabase();
});

const bytes = (...b: number[]) => Uint8Array.from(b);

const account = (user_id: string): AccountUpsert => ({
  user_id,
  email: "a@example.com",
  session_token: "tok",
  encrypted_keypair_seed: bytes(1, 2, 3),
  argon2_salt: bytes(9, 9),
  argon2_memory: 65536,
  argon2_iterations: 3,
  argon2_parallelism: 4,
});

async function repo(): Promise<AccountRepository> {
  return new AccountRepository(await openDatabase(freshFile()));
}

describe("account row", () => {
  it("insertLocal writes a local notebook; upsert over it makes an account and keeps the clock", async () => {
    const info = vi.spyOn(logger, "info");
    const accounts = await repo();
    await accounts.insertLocal({ user_id: "u1", encrypted_keypair_seed: bytes(7) });
    expect(await accounts.get()).toEqual({
      user_id: "u1",
      email: "",
      session_token: "",
      encrypted_keypair_seed: bytes(7),
      argon2_salt: new Uint8Array(),
      argon2_memory: 0,
      argon2_iterations: 0,
      argon2_parallelism: 0,
      last_synced_clock: null,
      storage_bytes_used: null,
      storage_bytes_limit: null,
      local_only: 1,
    });
    await accounts.updateSyncClock(41);
    await accounts.updateStorageUsage(10, 100);

    await accounts.db.transaction(async (tx) => {
      const bound = accounts.withTx(tx);
      await bound.upsert(account("u1"));
      await bound.updateSyncClock(42);
    });
    expect(await accounts.get()).toEqual({
      ...account("u1"),
      last_synced_clock: 42,
      storage_bytes_used: 10,
      storage_bytes_limit: 100,
      local_only: 0,
    });
    expect(info.mock.calls.map((c) => c[0]).filter((line) => line.startsWith("accountRepo"))).toEqual([
      'accountRepo.insertLocal: user_id="u1"',
      'accountRepo.upsert: user_id="u1"',
    ]);
  });

  it("upsert of a new user inserts an ordinary account with no clock or storage figures", async () => {
    const accounts = await repo();
    await accounts.db.transaction((tx) => accounts.withTx(tx).upsert(account("u2")));
    expect(await accounts.get()).toMatchObject({
      user_id: "u2",
      local_only: 0,
      last_synced_clock: null,
      storage_bytes_used: null,
    });
  });

  it("upsert on the outer adapter fails before anything is sent, after its log line", async () => {
    const info = vi.spyOn(logger, "info");
    const accounts = await repo();
    sent.length = 0;
    await expect(accounts.upsert(account("u1"))).rejects.toThrow(blobParamsOutsideTransaction);
    expect(sent).toEqual([]);
    expect(info).toHaveBeenCalledWith('accountRepo.upsert: user_id="u1"');
  });

  it("insertLocal of an existing user fails and leaves the row", async () => {
    const accounts = await repo();
    await accounts.insertLocal({ user_id: "u1", encrypted_keypair_seed: bytes(7) });
    await expect(accounts.insertLocal({ user_id: "u1", encrypted_keypair_seed: bytes(8) })).rejects.toThrow();
    expect((await accounts.get())!.encrypted_keypair_seed).toEqual(bytes(7));
  });

  it("an empty table gives nothing; updates and clear succeed on it", async () => {
    const accounts = await repo();
    expect(await accounts.get()).toBeUndefined();
    expect(accounts.getDataKey()).toBeNull();
    await accounts.updateSyncClock(1);
    await accounts.updateStorageUsage(1, 2);
    await accounts.clear();
    expect(await accounts.get()).toBeUndefined();
  });
});

describe("data key", () => {
  it("is held by the session's instance only; a transaction's repository starts without one", async () => {
    const accounts = await repo();
    accounts.setDataKey(bytes(1));
    accounts.setDataKey(bytes(2));
    expect(accounts.withTx(accounts.db)).toBe(accounts);
    await accounts.db.transaction(async (tx) => {
      expect(accounts.withTx(tx).getDataKey()).toBeNull();
      expect(accounts.getDataKey()).toEqual(bytes(2));
    });
    accounts.clearDataKey();
    expect(accounts.getDataKey()).toBeNull();
  });
});
