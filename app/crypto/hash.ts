import { hkdf } from "@noble/hashes/hkdf.js";
import { sha256 as nobleSha256 } from "@noble/hashes/sha2.js";
import { utf8 } from "./bytes";

export function sha256(bytes: Uint8Array): Uint8Array {
  return nobleSha256(bytes);
}

/** HKDF-SHA256; without a salt the extract step uses 32 zero bytes. */
export function hkdfSha256(
  inputKey: Uint8Array,
  salt: Uint8Array | undefined,
  info: Uint8Array,
  length: number,
): Uint8Array {
  return hkdf(nobleSha256, inputKey, salt, info, length);
}

/** The account secrets and identity seeds: HKDF-SHA256, no salt, info = the label, 32 bytes. */
export function hkdfLabel(inputKey: Uint8Array, label: string): Uint8Array {
  return hkdfSha256(inputKey, undefined, utf8(label), 32);
}
