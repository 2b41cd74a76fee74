import { shake128 } from "@noble/hashes/sha3.js";

/** SHAKE128 of the key's bytes as they are (a legacy key has one too), 16 bytes as "xxxx xxxx ...". */
export function publicKeyFingerprint(bytes: Uint8Array): string {
  const digest = shake128(bytes, { dkLen: 16 });
  const groups: string[] = [];
  for (let i = 0; i < digest.length; i += 2) {
    groups.push(((digest[i]! << 8) | digest[i + 1]!).toString(16).padStart(4, "0"));
  }
  return groups.join(" ");
}
