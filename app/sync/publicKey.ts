// Makes sure the account's published public key is a current bundle, re-publishing it from the
// key-pair seed when the server still holds a legacy key. Never ends the pass it runs in.
import { errorMessage } from "../api/errors";
import { logger } from "../host/logger";
import { buildPublicKeyBundle, isLegacyPublicKey } from "../crypto/identity";
import { unwrapUnderDataKey } from "../crypto/dataKey";
import { KEYPAIR_SEED_LABEL } from "../crypto/labels";
import type { SyncContext } from "./types";

export async function republishPublicKey(ctx: SyncContext): Promise<void> {
  if (ctx.pqKeyChecked) return;
  const { api, accountRepo } = ctx.deps;
  const keySet = accountRepo.getDataKey();
  if (keySet === null) return;
  try {
    const account = await accountRepo.get();
    if (!account) return;
    const user = await api.lookupUser(account.email);
    if (user.public_key instanceof Uint8Array && !isLegacyPublicKey(user.public_key)) {
      ctx.pqKeyChecked = true;
      return;
    }
    const seed = await unwrapUnderDataKey(keySet, account.encrypted_keypair_seed, KEYPAIR_SEED_LABEL);
    const bundle = buildPublicKeyBundle(seed);
    seed.fill(0);
    await api.updatePublicKey(bundle);
    ctx.pqKeyChecked = true;
    logger.info("sync: re-published public key as post-quantum bundle");
  } catch (err) {
    logger.info(`sync: pq public-key migration deferred: ${errorMessage(err)}`);
  }
}
