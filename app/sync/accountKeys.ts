// What every step that reads or writes sealed data starts from: the data-key set in memory and
// the own user id of the account row. Without either the step has nothing to do.
import { logger } from "../host/logger";
import type { AccountRow } from "../db";
import type { SyncContext } from "./types";

export interface AccountKeys {
  dataKeySet: Uint8Array;
  userId: string;
  account: AccountRow;
}

/** Null when the data key is not in memory (logged under `site`) or there is no account row. */
export async function accountKeys(ctx: SyncContext, site: string): Promise<AccountKeys | null> {
  const dataKeySet = ctx.deps.accountRepo.getDataKey();
  if (!dataKeySet) {
    logger.info(`${site}: no data key, skipping`);
    return null;
  }
  const account = await ctx.deps.accountRepo.get();
  return account ? { dataKeySet, userId: account.user_id, account } : null;
}
