import { ml_dsa65 } from "@noble/post-quantum/ml-dsa.js";
import { ml_kem768_x25519 } from "@noble/post-quantum/hybrid.js";
import { concatBytes, firstByteText } from "./bytes";
import { hkdfLabel } from "./hash";
import { MLDSA_SEED_LABEL, XWING_SEED_LABEL } from "./labels";

// One 32-byte key-pair seed per account; both key pairs derive from it again whenever needed.
export const XWING_PUBLIC_KEY_SIZE = 1216;
export const MLDSA_PUBLIC_KEY_SIZE = 1952;
export const PUBLIC_KEY_BUNDLE_V2 = 0x02;
/** 0x02, X-Wing public key, ML-DSA-65 public key. */
export const PUBLIC_KEY_BUNDLE_SIZE = 1 + XWING_PUBLIC_KEY_SIZE + MLDSA_PUBLIC_KEY_SIZE;

export interface IdentityKeys {
  xwingPublicKey: Uint8Array;
  mldsaPublicKey: Uint8Array;
  mldsaSecretKey: Uint8Array;
}

export interface ParsedPublicKeyBundle {
  xwingPublicKey: Uint8Array;
  mldsaPublicKey: Uint8Array;
}

/** The X-Wing decapsulation seed (its secret key). */
export function deriveXwingSeed(keypairSeed: Uint8Array): Uint8Array {
  return hkdfLabel(keypairSeed, XWING_SEED_LABEL);
}

export function deriveIdentityKeys(keypairSeed: Uint8Array): IdentityKeys {
  const mldsaSeed = hkdfLabel(keypairSeed, MLDSA_SEED_LABEL);
  const xwing = ml_kem768_x25519.keygen(deriveXwingSeed(keypairSeed));
  const mldsa = ml_dsa65.keygen(mldsaSeed);
  return {
    xwingPublicKey: xwing.publicKey,
    mldsaPublicKey: mldsa.publicKey,
    mldsaSecretKey: mldsa.secretKey,
  };
}

export function buildPublicKeyBundle(keypairSeed: Uint8Array): Uint8Array {
  const keys = deriveIdentityKeys(keypairSeed);
  return concatBytes(new Uint8Array([PUBLIC_KEY_BUNDLE_V2]), keys.xwingPublicKey, keys.mldsaPublicKey);
}

/** True for anything but a current bundle: such a key cannot be sealed to or verified against. */
export function isLegacyPublicKey(bytes: Uint8Array): boolean {
  return !(bytes.length === PUBLIC_KEY_BUNDLE_SIZE && bytes[0] === PUBLIC_KEY_BUNDLE_V2);
}

export function parsePublicKeyBundle(bytes: Uint8Array): ParsedPublicKeyBundle {
  if (isLegacyPublicKey(bytes)) throw new Error(`Unsupported public key version: ${firstByteText(bytes)}`);
  return {
    xwingPublicKey: bytes.slice(1, 1 + XWING_PUBLIC_KEY_SIZE),
    mldsaPublicKey: bytes.slice(1 + XWING_PUBLIC_KEY_SIZE),
  };
}
