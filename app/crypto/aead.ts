import { xchacha20poly1305 } from "@noble/ciphers/chacha.js";
import { utf8 } from "./bytes";
import { loadSodiumAead, sodiumAead } from "./sodiumAead";

// XChaCha20-Poly1305: the one cipher of envelopes and sealed boxes. libsodium's WebAssembly build
// does the work once it has loaded (`loadAead`; the envelopes of 64 KiB and more wait for it), the
// JavaScript cipher before that and whenever libsodium cannot: both produce the same bytes. Input
// that is not well formed always goes to the JavaScript cipher, so its errors stay the same.
export const NONCE_SIZE = 24;
export const TAG_SIZE = 16;
const KEY_SIZE = 32;

/** Starts loading libsodium (once); resolves when it is ready or has failed, never rejects. */
export const loadAead = loadSodiumAead;

/** Which cipher the next well-formed call runs on. */
export function aeadBackend(): "libsodium" | "javascript" {
  return sodiumAead() ? "libsodium" : "javascript";
}

function fastPath(key: Uint8Array, nonce: Uint8Array) {
  return key.length === KEY_SIZE && nonce.length === NONCE_SIZE ? sodiumAead() : null;
}

/** Ciphertext followed by the 16-byte tag, bound to the context label. */
export function aeadSeal(
  key: Uint8Array,
  nonce: Uint8Array,
  plaintext: Uint8Array,
  context: string,
): Uint8Array {
  const ad = utf8(context);
  const fast = fastPath(key, nonce);
  if (fast) {
    try {
      return fast.seal(key, nonce, plaintext, ad);
    } catch {
      // e.g. the module's memory cannot grow that far: the JavaScript cipher still can.
    }
  }
  return xchacha20poly1305(key, nonce, ad).encrypt(plaintext);
}

/** Opens ciphertext-with-tag; a tag that does not verify fails with "invalid tag". */
export function aeadOpen(
  key: Uint8Array,
  nonce: Uint8Array,
  sealed: Uint8Array,
  context: string,
): Uint8Array {
  const ad = utf8(context);
  const fast = sealed.length >= TAG_SIZE ? fastPath(key, nonce) : null;
  if (fast) {
    try {
      return fast.open(key, nonce, sealed, ad);
    } catch {
      // A tag that does not verify, or a call the module cannot run: the JavaScript cipher
      // decides, and reports a bad tag as "invalid tag".
    }
  }
  return xchacha20poly1305(key, nonce, ad).decrypt(sealed);
}
