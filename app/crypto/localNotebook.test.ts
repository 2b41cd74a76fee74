import { afterEach, describe, expect, it } from "vitest";
import { AccountRepository } from "../db/accountRepository";
import { closeDatabase, openDatabase } from "../db/database";
import { dbHostForFile } from "../db/testHost";
import { createLocalNotebookKeys, loadLocalNotebookKeys } from "./localNotebook";

const { freshFile } = dbHostForFile();
afterEach(() => closeDatabase());

describe("loadLocalNotebookKeys", () => {
  it("gives none without a local notebook, fails without its data key, else the stored keys", async () => {
    const repo = new AccountRepository(await openDatabase(freshFile()));
    expect(await loadLocalNotebookKeys(repo)).toBeNull();

    const keys = await createLocalNotebookKeys();
    await repo.insertLocal({ user_id: keys.userId, encrypted_keypair_seed: keys.encryptedKeypairSeed! });
    await expect(loadLocalNotebookKeys(repo)).rejects.toThrow("The local notebook's data key isn't loaded");
    repo.setDataKey(keys.dataKey);
    expect(await loadLocalNotebookKeys(repo)).toEqual({
      userId: keys.userId,
      dataKey: keys.dataKey,
      keypairSeed: keys.keypairSeed,
    });

    // Bound to an account, the row is no longer a local notebook.
    await repo.db.transaction((tx) =>
      repo.withTx(tx).upsert({
        user_id: keys.userId,
        email: "a@b.c",
        session_token: "t",
        encrypted_keypair_seed: keys.encryptedKeypairSeed!,
        argon2_salt: new Uint8Array(16),
        argon2_memory: 65_536,
        argon2_iterations: 3,
        argon2_parallelism: 4,
      }),
    );
    expect(await loadLocalNotebookKeys(repo)).toBeNull();
  });
});
