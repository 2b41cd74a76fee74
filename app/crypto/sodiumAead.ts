import { logger } from "../host/logger";
import { errorMessage } from "../api/errors";

// libsodium's XChaCha20-Poly1305 (its WebAssembly build): about three times the JavaScript
// cipher's speed from 64 KiB up. The module is loaded on first use, never at start-up, and a
// failed load leaves the JavaScript cipher in place.
export interface SodiumAead {
  seal(key: Uint8Array, nonce: Uint8Array, plaintext: Uint8Array, ad: Uint8Array): Uint8Array;
  /** Throws when the tag does not verify (or the module cannot run the call). */
  open(key: Uint8Array, nonce: Uint8Array, sealed: Uint8Array, ad: Uint8Array): Uint8Array;
}

let loaded: SodiumAead | null = null;
let loading: Promise<void> | undefined;

async function load(): Promise<void> {
  try {
    const sodium = (await import("libsodium-wrappers")).default;
    await sodium.ready;
    loaded = {
      seal: (key, nonce, plaintext, ad) =>
        sodium.crypto_aead_xchacha20poly1305_ietf_encrypt(plaintext, ad, null, nonce, key),
      open: (key, nonce, sealed, ad) =>
        sodium.crypto_aead_xchacha20poly1305_ietf_decrypt(null, sealed, ad, nonce, key),
    };
  } catch (error) {
    void logger.warn(`libsodium did not load, the JavaScript cipher stays: ${errorMessage(error)}`);
  }
}

/** Loads the module once; resolves (never rejects) when it is ready or has failed. */
export function loadSodiumAead(): Promise<void> {
  loading ??= load();
  return loading;
}

/** The loaded cipher, or null before the load has finished or after it failed. */
export function sodiumAead(): SodiumAead | null {
  return loaded;
}
