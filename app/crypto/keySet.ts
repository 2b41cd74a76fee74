import { firstByteText } from "./bytes";
import { KEY_SIZE } from "./random";

// A key set holds numbered generations of 32-byte keys; an envelope's epoch names the one that opens it.
// Bare: exactly 32 bytes, generation 0. Versioned: 0x01 then N keys, generation g at 1 + 32g.
// A versioned set is never 32 bytes long, so the two forms cannot be confused.
export const KEY_SET_V1 = 0x01;
/** Epochs 0..65,535 give 65,536 generations at most. */
export const MAX_GENERATIONS = 65_536;

function isVersionedWithWholeKeys(set: Uint8Array): boolean {
  return set.length >= 1 && set[0] === KEY_SET_V1 && (set.length - 1) % KEY_SIZE === 0;
}

export function isKeySet(bytes: Uint8Array): boolean {
  return bytes.length === KEY_SIZE || (bytes.length > KEY_SIZE && isVersionedWithWholeKeys(bytes));
}

export function keySetGenerations(set: Uint8Array): number {
  if (set.length === KEY_SIZE) return 1;
  if (!isVersionedWithWholeKeys(set)) throw new Error("Corrupt key set");
  return (set.length - 1) / KEY_SIZE;
}

/** The 32-byte key of generation g (a copy), or null when the set does not hold it. */
export function keySetGeneration(set: Uint8Array, generation: number): Uint8Array | null {
  if (set.length === KEY_SIZE) return generation === 0 ? set.slice() : null;
  if (set.length === 0) throw new Error("Corrupt key set");
  if (set[0] !== KEY_SET_V1) throw new Error(`Unsupported key-set version: ${firstByteText(set)}`);
  if (!Number.isInteger(generation) || generation < 0) return null;
  const start = 1 + KEY_SIZE * generation;
  if (start + KEY_SIZE > set.length) return null;
  return set.slice(start, start + KEY_SIZE);
}

/** A new set with the key as its newest generation; the input is never modified. */
export function appendKeyGeneration(set: Uint8Array, key: Uint8Array): Uint8Array {
  if (key.length !== KEY_SIZE) {
    throw new Error(`Key generation must be ${KEY_SIZE} bytes, got ${key.length}`);
  }
  let head: Uint8Array;
  if (set.length === KEY_SIZE) {
    head = new Uint8Array(1 + KEY_SIZE);
    head[0] = KEY_SET_V1;
    head.set(set, 1);
  } else {
    if (!isVersionedWithWholeKeys(set)) throw new Error("Corrupt key set");
    if ((set.length - 1) / KEY_SIZE >= MAX_GENERATIONS) {
      throw new Error("Key set is at the maximum number of generations");
    }
    head = set;
  }
  const out = new Uint8Array(head.length + KEY_SIZE);
  out.set(head);
  out.set(key, head.length);
  return out;
}
