import type { AccountRepository } from "../db/accountRepository";
import { unwrapUnderDataKey } from "./dataKey";
import { encryptEnvelope } from "./envelope";
import type { LocalNotebookKeys } from "./accountTypes";
import { KEYPAIR_SEED_LABEL } from "./labels";
import { randomKey } from "./random";
import { uuidv7 } from "./uuid";

/** New keys for a notebook without an account; nothing is stored and no server is asked. */
export async function createLocalNotebookKeys(): Promise<LocalNotebookKeys> {
  const dataKey = randomKey();
  const keypairSeed = randomKey();
  const encryptedKeypairSeed = await encryptEnvelope(dataKey, keypairSeed, KEYPAIR_SEED_LABEL, 0);
  return { userId: uuidv7(), dataKey, keypairSeed, encryptedKeypairSeed };
}

/**
 * The stored local notebook's keys, so that binding it to a new account keeps its user id, data
 * key and identity; null when the stored account is not a local notebook.
 */
export async function loadLocalNotebookKeys(
  accountRepo: AccountRepository,
): Promise<LocalNotebookKeys | null> {
  const row = await accountRepo.get();
  if (!row || !row.local_only) return null;
  const dataKey = accountRepo.getDataKey();
  if (!dataKey) throw new Error("The local notebook's data key isn't loaded");
  const keypairSeed = await unwrapUnderDataKey(dataKey, row.encrypted_keypair_seed, KEYPAIR_SEED_LABEL);
  return { userId: row.user_id, dataKey, keypairSeed };
}
