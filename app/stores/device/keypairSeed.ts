// The signed-in user's key-pair seed, opened from the account row with the in-memory data-key set.
import { unwrapUnderDataKey } from "../../crypto/dataKey";
import { KEYPAIR_SEED_LABEL } from "../../crypto/labels";
import type { AccountRepository } from "../../db/accountRepository";

export type SeedAccountRepository = Pick<AccountRepository, "get" | "getDataKey">;

/** Fails with "No account" without an account row and "No data key" while the data key is not loaded. */
export async function loadKeypairSeed(accountRepo: SeedAccountRepository): Promise<Uint8Array> {
  const account = await accountRepo.get();
  if (!account) throw new Error("No account");
  const dataKey = accountRepo.getDataKey();
  if (dataKey === null) throw new Error("No data key");
  return unwrapUnderDataKey(dataKey, account.encrypted_keypair_seed, KEYPAIR_SEED_LABEL);
}
