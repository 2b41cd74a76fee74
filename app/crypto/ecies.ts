import { ml_kem768_x25519 } from "@noble/post-quantum/hybrid.js";
import { aeadOpen, aeadSeal, NONCE_SIZE, TAG_SIZE } from "./aead";
import { firstByteText } from "./bytes";
import { deriveXwingSeed, parsePublicKeyBundle } from "./identity";
import { randomBytes } from "./random";

// Sealed box: 0x02, X-Wing ciphertext (1,120), 24-byte nonce, ciphertext, tag. The X-Wing shared
// secret is the cipher key as it is; the header is not authenticated; there is no epoch.
export const ECIES_V2 = 0x02;
export const XWING_CIPHERTEXT_SIZE = 1120;
/** X-Wing encapsulation randomness. */
export const XWING_ENCAPSULATION_RANDOM_SIZE = 64;
const HEADER_SIZE = 1 + XWING_CIPHERTEXT_SIZE;

/** Seals with given encapsulation randomness and nonce; the public entry point draws fresh ones. */
export function eciesSealWith(
  recipientBundle: Uint8Array,
  plaintext: Uint8Array,
  context: string,
  encapsulationRandom: Uint8Array,
  nonce: Uint8Array,
): Uint8Array {
  const { xwingPublicKey } = parsePublicKeyBundle(recipientBundle);
  const { cipherText, sharedSecret } = ml_kem768_x25519.encapsulate(xwingPublicKey, encapsulationRandom);
  const sealed = aeadSeal(sharedSecret, nonce, plaintext, context);
  const out = new Uint8Array(HEADER_SIZE + NONCE_SIZE + sealed.length);
  out[0] = ECIES_V2;
  out.set(cipherText, 1);
  out.set(nonce, HEADER_SIZE);
  out.set(sealed, HEADER_SIZE + NONCE_SIZE);
  return out;
}

export function eciesSeal(recipientBundle: Uint8Array, plaintext: Uint8Array, context: string): Uint8Array {
  return eciesSealWith(
    recipientBundle,
    plaintext,
    context,
    randomBytes(XWING_ENCAPSULATION_RANDOM_SIZE),
    randomBytes(NONCE_SIZE),
  );
}

export function eciesOpen(keypairSeed: Uint8Array, blob: Uint8Array, context: string): Uint8Array {
  if (blob[0] !== ECIES_V2) throw new Error(`Unsupported ECIES version: ${firstByteText(blob)}`);
  if (blob.length < HEADER_SIZE + NONCE_SIZE + TAG_SIZE) {
    throw new Error(`Sealed box too short: ${blob.length} bytes`);
  }
  const cipherText = blob.subarray(1, HEADER_SIZE);
  const nonce = blob.subarray(HEADER_SIZE, HEADER_SIZE + NONCE_SIZE);
  const sharedSecret = ml_kem768_x25519.decapsulate(cipherText, deriveXwingSeed(keypairSeed));
  return aeadOpen(sharedSecret, nonce, blob.subarray(HEADER_SIZE + NONCE_SIZE), context);
}
