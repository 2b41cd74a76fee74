import { describe, expect, it, vi } from "vitest";
import {
  decryptEnvelope,
  encryptEnvelope,
  envelopeEpoch,
  isEnvelope,
  sealEnvelopeWithNonce,
} from "./envelope";
import { aeadSeal } from "./aead";

const key = new Uint8Array(32).fill(0x11);
const otherKey = new Uint8Array(32).fill(0x22);
const nonce = Uint8Array.from({ length: 24 }, (_, i) => i);
const text = new TextEncoder().encode("a note's document state");

function flipped(bytes: Uint8Array, index: number): Uint8Array {
  const copy = bytes.slice();
  copy[index]! ^= 0x01;
  return copy;
}

describe("encryptEnvelope / decryptEnvelope", () => {
  it("lays out version 2 and round-trips, the empty plaintext included", async () => {
    for (const plaintext of [new Uint8Array(0), text]) {
      const env = await encryptEnvelope(key, plaintext, "ctx", 258);
      expect(env.length).toBe(43 + plaintext.length);
      expect([...env.subarray(0, 3)]).toEqual([0x02, 0x01, 0x02]);
      expect(env.subarray(27)).toEqual(aeadSeal(key, env.subarray(3, 27), plaintext, "ctx"));
      expect(await decryptEnvelope(key, env, "ctx")).toEqual(plaintext);
    }
  });

  it("draws a fresh nonce for every envelope", async () => {
    const a = await encryptEnvelope(key, text, "ctx", 0);
    const b = await encryptEnvelope(key, text, "ctx", 0);
    expect(a.subarray(3, 27)).not.toEqual(b.subarray(3, 27));
  });

  it.each([
    [0, "accepted"],
    [65_535, "accepted"],
    [65_536, "Invalid epoch: 65536"],
    [-1, "Invalid epoch: -1"],
    [1.5, "Invalid epoch: 1.5"],
    [Number.NaN, "Invalid epoch: NaN"],
  ])("epoch %s: %s", async (epoch, outcome) => {
    const sealing = encryptEnvelope(key, text, "ctx", epoch);
    if (outcome === "accepted") expect(envelopeEpoch(await sealing)).toBe(epoch);
    else await expect(sealing).rejects.toThrow(outcome);
  });

  it("opens version 1 (no epoch bytes), which has epoch 0", async () => {
    const v1 = new Uint8Array([0x01, ...nonce, ...aeadSeal(key, nonce, text, "ctx")]);
    expect(envelopeEpoch(v1)).toBe(0);
    expect(await decryptEnvelope(key, v1, "ctx")).toEqual(text);
  });

  it("fails with invalid tag for another key, another label or any flipped byte after the header", async () => {
    const env = sealEnvelopeWithNonce(key, text, "pemra-note:1", 7, nonce);
    await expect(decryptEnvelope(otherKey, env, "pemra-note:1")).rejects.toThrow("invalid tag");
    await expect(decryptEnvelope(key, env, "pemra-note:2")).rejects.toThrow("invalid tag");
    for (const index of [3, 26, 27, env.length - 17, env.length - 1]) {
      await expect(decryptEnvelope(key, flipped(env, index), "pemra-note:1")).rejects.toThrow("invalid tag");
    }
    // The epoch is not authenticated: the caller chose the key.
    expect(await decryptEnvelope(key, flipped(env, 2), "pemra-note:1")).toEqual(text);
  });

  it.each([
    [[0x00, ...new Array(42).fill(0)], "Unsupported encryption version: 0"],
    [[0x03, ...new Array(42).fill(0)], "Unsupported encryption version: 3"],
    [[], "Envelope too short: 0 bytes"],
    [[0x02, ...new Array(41).fill(0)], "Envelope too short: 42 bytes"],
    [[0x01, ...new Array(39).fill(0)], "Envelope too short: 40 bytes"],
  ])("refuses %j before decrypting: %s", async (bytes, message) => {
    await expect(decryptEnvelope(key, new Uint8Array(bytes), "ctx")).rejects.toThrow(message);
  });

  it("opens at once with the same bytes and errors, a large envelope only once libsodium is there", async () => {
    vi.resetModules();
    const fresh = await import("./envelope");
    const small = sealEnvelopeWithNonce(key, text, "pemra-note:1", 7, nonce);
    expect(fresh.decryptEnvelopeNow(key, small, "pemra-note:1")).toEqual(text);
    expect(() => fresh.decryptEnvelopeNow(otherKey, small, "pemra-note:1")).toThrow("invalid tag");
    expect(() => fresh.decryptEnvelopeNow(key, new Uint8Array(42).fill(2), "ctx")).toThrow(
      "Envelope too short: 42 bytes",
    );
    const plain = Uint8Array.from({ length: 64 * 1024 }, (_, i) => i % 251);
    const large = fresh.sealEnvelopeWithNonce(key, plain, "ctx", 0, nonce);
    expect(fresh.decryptEnvelopeNow(key, large, "ctx")).toBeUndefined();
    expect(await fresh.decryptEnvelope(key, large, "ctx")).toEqual(plain);
    expect(fresh.decryptEnvelopeNow(key, large, "ctx")).toEqual(plain);
  });

  it("reads the epoch or refuses the version", () => {
    expect(envelopeEpoch(new Uint8Array([0x02, 0xff, 0xfe]))).toBe(65_534);
    expect(() => envelopeEpoch(new Uint8Array([0x03]))).toThrow("Unsupported encryption version: 3");
    expect(() => envelopeEpoch(new Uint8Array([0x02, 0x01]))).toThrow("Envelope too short: 2 bytes");
  });

  it.each([
    [[], false],
    [[0x00], false],
    [[0x03], false],
    [[0x01], true],
    [[0x02, 0x00], true],
  ])("isEnvelope(%j) is %s", (bytes, expected) => {
    expect(isEnvelope(new Uint8Array(bytes))).toBe(expected);
  });
});
