// Helpers the session flows share: the parts a flow needs of the open account, and the account
// row written from a session.
import type { AccountSession } from "../../crypto";
import type { AccountRepository, DbAdapter } from "../../db";
import type { OpenAccountParts } from "./sessionControl";

export const notSwitchedText = "store not initialized after switchToAccount";
export const notLoggedInText = "Not logged in";

type PresentParts<K extends keyof OpenAccountParts> = { [P in K]: NonNullable<OpenAccountParts[P]> };

/** The named parts of the open account, or the failure `text` when one of them is missing. */
export function requireParts<K extends keyof OpenAccountParts>(
  parts: OpenAccountParts,
  keys: readonly K[],
  text: string,
): PresentParts<K> {
  for (const key of keys) if (parts[key] === null || parts[key] === undefined) throw new Error(text);
  return parts as unknown as PresentParts<K>;
}

/** Writes the session's columns into the account row, in one transaction with its clock as the
 * sync position when `syncClock` is set. */
export async function storeSessionRow(
  db: DbAdapter,
  accountRepo: AccountRepository,
  session: AccountSession,
  options: { syncClock: boolean },
): Promise<void> {
  await db.transaction(async (tx) => {
    const repo = accountRepo.withTx(tx);
    await repo.upsert({
      user_id: session.user_id,
      email: session.email,
      session_token: session.session_token,
      encrypted_keypair_seed: session.encrypted_keypair_seed,
      argon2_salt: session.argon2_salt,
      argon2_memory: session.argon2_memory,
      argon2_iterations: session.argon2_iterations,
      argon2_parallelism: session.argon2_parallelism,
    });
    if (options.syncClock) await repo.updateSyncClock(session.server_clock);
  });
}
