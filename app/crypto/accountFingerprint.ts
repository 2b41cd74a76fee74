import { unwrapUnderDataKey } from "./dataKey";
import { buildPublicKeyBundle } from "./identity";
import { publicKeyFingerprint } from "./fingerprint";
import { KEYPAIR_SEED_LABEL } from "./labels";

/** The fingerprint of the account's own public key, from its wrapped key-pair seed. */
export async function accountFingerprint(
  dataKey: Uint8Array,
  encryptedKeypairSeed: Uint8Array,
): Promise<string> {
  const seed = await unwrapUnderDataKey(dataKey, encryptedKeypairSeed, KEYPAIR_SEED_LABEL);
  return publicKeyFingerprint(buildPublicKeyBundle(seed));
}
