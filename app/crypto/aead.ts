import { xchacha20poly1305 } from "@noble/ciphers/chacha.js";
import { utf8 } from "./bytes";

// XChaCha20-Poly1305: the one cipher of envelopes and sealed boxes.
export const NONCE_SIZE = 24;
export const TAG_SIZE = 16;

/** Ciphertext followed by the 16-byte tag, bound to the context label. */
export function aeadSeal(
  key: Uint8Array,
  nonce: Uint8Array,
  plaintext: Uint8Array,
  context: string,
): Uint8Array {
  return xchacha20poly1305(key, nonce, utf8(context)).encrypt(plaintext);
}

/** Opens ciphertext-with-tag; a tag that does not verify fails with "invalid tag". */
export function aeadOpen(
  key: Uint8Array,
  nonce: Uint8Array,
  sealed: Uint8Array,
  context: string,
): Uint8Array {
  return xchacha20poly1305(key, nonce, utf8(context)).decrypt(sealed);
}
