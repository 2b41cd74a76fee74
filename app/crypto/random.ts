// Every nonce, salt and key comes from the platform's secure random source.

export const KEY_SIZE = 32;
export const SALT_SIZE = 16;

// getRandomValues refuses more than 65,536 bytes per call.
const MAX_RANDOM_CHUNK = 65_536;

export function randomBytes(length: number): Uint8Array {
  const out = new Uint8Array(length);
  for (let offset = 0; offset < length; offset += MAX_RANDOM_CHUNK) {
    crypto.getRandomValues(out.subarray(offset, Math.min(length, offset + MAX_RANDOM_CHUNK)));
  }
  return out;
}

/** 32 random bytes: data keys, key-pair seeds, project keys and new key generations. */
export function randomKey(): Uint8Array {
  return randomBytes(KEY_SIZE);
}

/** 16 random bytes: the Argon2 salt of a new password. */
export function randomSalt(): Uint8Array {
  return randomBytes(SALT_SIZE);
}
