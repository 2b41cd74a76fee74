import { describe, expect, it } from "vitest";
import { appendKeyGeneration, isKeySet, keySetGeneration, keySetGenerations } from "./keySet";
import { unwrapUnderDataKey, wrapUnderDataKey } from "./dataKey";
import { encryptEnvelope, envelopeEpoch } from "./envelope";
import { aeadSeal } from "./aead";

const k = (fill: number) => new Uint8Array(32).fill(fill);
const bytes = (...parts: (number | Uint8Array)[]) =>
  new Uint8Array(parts.flatMap((p) => (typeof p === "number" ? [p] : [...p])));
const text = new TextEncoder().encode("seed");

describe("key sets", () => {
  const lone = bytes(0x01);
  const corrupt = new Uint8Array(41).fill(0xaa);
  corrupt[0] = 0x01;

  it.each([
    ["bare key", k(1), true, 1],
    ["versioned, two keys", bytes(1, k(1), k(2)), true, 2],
    ["lone 0x01", lone, false, 0],
    ["0x01 then 40 bytes", corrupt, false, "Corrupt key set"],
    ["33 bytes not starting 0x01", bytes(2, k(1)), false, "Corrupt key set"],
    ["empty", new Uint8Array(0), false, "Corrupt key set"],
  ] as const)("%s: isKeySet %s, generations %s", (_name, set, keySet, generations) => {
    expect(isKeySet(set)).toBe(keySet);
    if (typeof generations === "number") expect(keySetGenerations(set)).toBe(generations);
    else expect(() => keySetGenerations(set)).toThrow(generations);
  });

  it("looks up generations and refuses a foreign version byte", () => {
    const set = bytes(1, k(1), k(2));
    expect(keySetGeneration(k(9), 0)).toEqual(k(9));
    expect(keySetGeneration(k(9), 1)).toBeNull();
    expect(keySetGeneration(set, 1)).toEqual(k(2));
    for (const g of [2, -1, 0.5]) expect(keySetGeneration(set, g)).toBeNull();
    expect(keySetGeneration(lone, 0)).toBeNull();
    expect(() => keySetGeneration(bytes(2, k(1), k(2)), 0)).toThrow("Unsupported key-set version: 2");
  });

  it("appends: a bare key becomes 0x01, old, new; the input is untouched", () => {
    const bare = k(1);
    const two = appendKeyGeneration(bare, k(2));
    expect(two).toEqual(bytes(1, k(1), k(2)));
    expect(bare).toEqual(k(1));
    const three = appendKeyGeneration(two, k(3));
    expect(keySetGenerations(three)).toBe(3);
    expect(two.length).toBe(65);
    expect(appendKeyGeneration(lone, k(4))).toEqual(bytes(1, k(4)));
  });

  it.each([
    [
      "a 31-byte key, even to a corrupt set",
      corrupt,
      new Uint8Array(31),
      "Key generation must be 32 bytes, got 31",
    ],
    ["to a corrupt set", corrupt, k(1), "Corrupt key set"],
  ])("refuses to append %s", (_name, set, key, message) => {
    expect(() => appendKeyGeneration(set, key)).toThrow(message);
  });

  it("grows 65,535 generations to 65,536 and no further", () => {
    const full = new Uint8Array(1 + 32 * 65_535);
    full[0] = 0x01;
    const max = appendKeyGeneration(full, k(7));
    expect(keySetGenerations(max)).toBe(65_536);
    expect(keySetGeneration(max, 65_535)).toEqual(k(7));
    expect(() => appendKeyGeneration(max, k(8))).toThrow("Key set is at the maximum number of generations");
  });
});

describe("wrapUnderDataKey / unwrapUnderDataKey", () => {
  it("seals under the newest generation and opens each by its epoch", async () => {
    const one = k(1);
    const two = appendKeyGeneration(one, k(2));
    const old = await wrapUnderDataKey(one, text, "ctx");
    const current = await wrapUnderDataKey(two, text, "ctx");
    expect([envelopeEpoch(old), envelopeEpoch(current)]).toEqual([0, 1]);
    expect(await unwrapUnderDataKey(two, old, "ctx")).toEqual(text);
    expect(await unwrapUnderDataKey(two, current, "ctx")).toEqual(text);
    await expect(unwrapUnderDataKey(two, current, "other")).rejects.toThrow("invalid tag");
    // A version-1 envelope has epoch 0: generation 0 of any set that holds it opens it.
    const nonce = new Uint8Array(24).fill(3);
    const v1 = new Uint8Array([0x01, ...nonce, ...aeadSeal(k(1), nonce, text, "ctx")]);
    expect(await unwrapUnderDataKey(two, v1, "ctx")).toEqual(text);
    expect(await unwrapUnderDataKey(one, v1, "ctx")).toEqual(text);
  });

  it("follows a flipped epoch byte to another generation, which fails unless it holds the same key", async () => {
    const env = await wrapUnderDataKey(bytes(1, k(1), k(2)), text, "ctx");
    const toZero = env.slice();
    toZero[2] = 0;
    await expect(unwrapUnderDataKey(bytes(1, k(1), k(2)), toZero, "ctx")).rejects.toThrow("invalid tag");
    expect(await unwrapUnderDataKey(bytes(1, k(2), k(2)), toZero, "ctx")).toEqual(text);
    const toTwo = env.slice();
    toTwo[2] = 2;
    await expect(unwrapUnderDataKey(bytes(1, k(1), k(2)), toTwo, "ctx")).rejects.toThrow(
      "unwrapUnderDataKey: data_key generation 2 not held",
    );
  });

  it.each([
    ["a bare key, epoch 1", k(1), 1, "unwrapUnderDataKey: data_key generation 1 not held"],
    ["the lone 0x01, epoch 0", bytes(1), 0, "unwrapUnderDataKey: data_key generation 0 not held"],
    ["a foreign version byte", bytes(2, k(1), k(2)), 0, "Unsupported key-set version: 2"],
  ])("unwrapping with %s fails", async (_name, set, epoch, message) => {
    const env = await encryptEnvelope(k(1), text, "ctx", epoch);
    await expect(unwrapUnderDataKey(set, env, "ctx")).rejects.toThrow(message);
  });

  it.each([
    ["the lone 0x01", bytes(1), "wrapUnderDataKey: empty data-key container"],
    ["a corrupt set", bytes(1, 1, 2, 3), "Corrupt key set"],
  ])("wrapping under %s fails", async (_name, set, message) => {
    await expect(wrapUnderDataKey(set, text, "ctx")).rejects.toThrow(message);
  });
});
