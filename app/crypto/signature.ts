import { ml_dsa65 } from "@noble/post-quantum/ml-dsa.js";
import { deriveIdentityKeys, parsePublicKeyBundle } from "./identity";
import { randomBytes } from "./random";

// ML-DSA-65, pure variant, empty context, hedged (32 fresh random bytes per signature).
export const SIGNATURE_SIZE = 3309;
export const SIGNING_RANDOM_SIZE = 32;

/** Signs with given hedging randomness; the public entry point draws fresh bytes. */
export function signWithSeedUsing(
  message: Uint8Array,
  keypairSeed: Uint8Array,
  random: Uint8Array,
): Uint8Array {
  const { mldsaSecretKey } = deriveIdentityKeys(keypairSeed);
  return ml_dsa65.sign(message, mldsaSecretKey, { extraEntropy: random });
}

export function signWithSeed(message: Uint8Array, keypairSeed: Uint8Array): Uint8Array {
  return signWithSeedUsing(message, keypairSeed, randomBytes(SIGNING_RANDOM_SIZE));
}

/**
 * Answers whether the signature is the signer's over the message. A bad signature of any shape
 * answers false; only a signer key that is not a current bundle raises.
 */
export function verifyWithBundle(
  signature: Uint8Array,
  message: Uint8Array,
  signerBundle: Uint8Array,
): boolean {
  const { mldsaPublicKey } = parsePublicKeyBundle(signerBundle);
  if (signature.length !== SIGNATURE_SIZE) return false;
  try {
    return ml_dsa65.verify(signature, message, mldsaPublicKey);
  } catch {
    return false;
  }
}
