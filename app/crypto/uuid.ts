import { randomBytes } from "./random";

// UUID version 7 without a counter: 48-bit millisecond time, version 7, 74 random bits, variant 10.
export const UUID_RANDOM_SIZE = 10;

/** Lays out an id from a clock reading and 10 random bytes. */
export function uuidv7From(nowMs: number, random: Uint8Array): string {
  const b = new Uint8Array(16);
  let time = nowMs;
  for (let i = 5; i >= 0; i--) {
    b[i] = time % 256;
    time = Math.floor(time / 256);
  }
  b[6] = 0x70 | (random[0]! & 0x0f);
  b[7] = random[1]!;
  b[8] = 0x80 | (random[2]! & 0x3f);
  b.set(random.subarray(3, 10), 9);
  const hex = Array.from(b, (x) => x.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

export function uuidv7(): string {
  return uuidv7From(Date.now(), randomBytes(UUID_RANDOM_SIZE));
}
