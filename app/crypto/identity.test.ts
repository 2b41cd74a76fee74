import { describe, expect, it } from "vitest";
import { eciesOpen, eciesSeal } from "./ecies";
import { publicKeyFingerprint } from "./fingerprint";
import {
  buildPublicKeyBundle,
  deriveIdentityKeys,
  isLegacyPublicKey,
  parsePublicKeyBundle,
} from "./identity";
import { INVITATION_PREVIEW_LABEL, INVITATION_PROJECT_KEY_LABEL } from "./labels";
import { randomKey } from "./random";
import { signWithSeed, verifyWithBundle } from "./signature";
import { uuidv7, uuidv7From } from "./uuid";

const seedA = new Uint8Array(32).fill(0xa1);
const seedB = new Uint8Array(32).fill(0xb2);
const bundleA = buildPublicKeyBundle(seedA);
const bundleB = buildPublicKeyBundle(seedB);
const message = new TextEncoder().encode("project id and two sealed blobs");

function withLength(length: number, first: number): Uint8Array {
  const bytes = new Uint8Array(length);
  bytes[0] = first;
  return bytes;
}

describe("identity keys and bundles", () => {
  it("derives the same keys and bundle from one seed every time", () => {
    const keys = deriveIdentityKeys(seedA);
    expect(keys.xwingPublicKey.length).toBe(1216);
    expect(keys.mldsaPublicKey.length).toBe(1952);
    expect(keys.mldsaSecretKey.length).toBe(4032);
    expect(bundleA.length).toBe(3169);
    expect(bundleA[0]).toBe(0x02);
    expect(buildPublicKeyBundle(seedA)).toEqual(bundleA);
    expect(parsePublicKeyBundle(bundleA)).toEqual({
      xwingPublicKey: keys.xwingPublicKey,
      mldsaPublicKey: keys.mldsaPublicKey,
    });
  });

  it.each([
    ["a current bundle", withLength(3169, 2), false, null],
    ["3,168 bytes starting 0x02", withLength(3168, 2), true, "Unsupported public key version: 2"],
    ["3,170 bytes starting 0x02", withLength(3170, 2), true, "Unsupported public key version: 2"],
    ["3,169 bytes starting 0x01", withLength(3169, 1), true, "Unsupported public key version: 1"],
    ["a 32-byte old key", withLength(32, 0x5a), true, "Unsupported public key version: 90"],
    ["nothing", new Uint8Array(0), true, "Unsupported public key version: none"],
  ])("%s: legacy %s", (_name, key, legacy, message) => {
    expect(isLegacyPublicKey(key)).toBe(legacy);
    if (message === null) return;
    expect(() => parsePublicKeyBundle(key)).toThrow(message);
    expect(() => eciesSeal(key, new Uint8Array(1), "ctx")).toThrow(message);
    expect(() => verifyWithBundle(new Uint8Array(3309), new Uint8Array(1), key)).toThrow(message);
  });
});

describe("sealed boxes", () => {
  it("seals to a bundle and opens with its seed; two seals differ after the version byte", () => {
    const empty = eciesSeal(bundleA, new Uint8Array(0), INVITATION_PREVIEW_LABEL);
    expect(empty.length).toBe(1161);
    expect(eciesOpen(seedA, empty, INVITATION_PREVIEW_LABEL)).toEqual(new Uint8Array(0));

    const a = eciesSeal(bundleA, message, INVITATION_PREVIEW_LABEL);
    const b = eciesSeal(bundleA, message, INVITATION_PREVIEW_LABEL);
    expect(a.length).toBe(1161 + message.length);
    expect(a[0]).toBe(0x02);
    for (const [from, to] of [
      [1, 1121],
      [1121, 1145],
      [1145, a.length],
    ]) {
      expect(a.subarray(from, to)).not.toEqual(b.subarray(from, to));
    }
    expect(eciesOpen(seedA, a, INVITATION_PREVIEW_LABEL)).toEqual(message);
    expect(eciesOpen(seedA, b, INVITATION_PREVIEW_LABEL)).toEqual(message);
  });

  it("fails with invalid tag for another seed, another label or altered bytes", () => {
    const box = eciesSeal(bundleA, message, INVITATION_PROJECT_KEY_LABEL);
    const altered = (i: number) => {
      const copy = box.slice();
      copy[i]! ^= 1;
      return copy;
    };
    expect(() => eciesOpen(seedB, box, INVITATION_PROJECT_KEY_LABEL)).toThrow("invalid tag");
    expect(() => eciesOpen(seedA, box, INVITATION_PREVIEW_LABEL)).toThrow("invalid tag");
    for (const i of [1, 1120, 1121, 1145, box.length - 1]) {
      expect(() => eciesOpen(seedA, altered(i), INVITATION_PROJECT_KEY_LABEL)).toThrow("invalid tag");
    }
  });

  it.each([
    [withLength(1161, 1), "Unsupported ECIES version: 1"],
    [new Uint8Array(0), "Unsupported ECIES version: none"],
    [withLength(1160, 2), "Sealed box too short: 1160 bytes"],
  ])("refuses a malformed box before decrypting (%#)", (box, message) => {
    expect(() => eciesOpen(seedA, box, "ctx")).toThrow(message);
  });
});

describe("signatures", () => {
  const signature = signWithSeed(message, seedA);

  it("verifies against the signer's bundle and that message only; hedged signatures differ", () => {
    expect(signature.length).toBe(3309);
    const again = signWithSeed(message, seedA);
    expect(again).not.toEqual(signature);
    expect(verifyWithBundle(again, message, bundleA)).toBe(true);
    expect(verifyWithBundle(signature, message, bundleA)).toBe(true);
  });

  type Args = () => [Uint8Array, Uint8Array, Uint8Array];
  it.each<[string, Args]>([
    [
      "another message",
      () => [signature, Uint8Array.from(message, (b, i) => (i === 0 ? b ^ 1 : b)), bundleA],
    ],
    ["another signer's bundle", () => [signature, message, bundleB]],
    [
      "a flipped signature byte",
      () => [Uint8Array.from(signature, (b, i) => (i === 100 ? b ^ 1 : b)), message, bundleA],
    ],
    ["a truncated signature", () => [signature.subarray(0, 3308), message, bundleA]],
    ["an over-long signature", () => [new Uint8Array([...signature, 0]), message, bundleA]],
    ["an empty signature", () => [new Uint8Array(0), message, bundleA]],
    ["a signature of garbage", () => [new Uint8Array(3309).fill(0xff), message, bundleA]],
  ])("answers false for %s", (_name, args) => {
    const [sig, msg, bundle] = args();
    expect(verifyWithBundle(sig, msg, bundle)).toBe(false);
  });
});

describe("fingerprints", () => {
  it("formats 16 bytes of SHAKE128 as 8 groups of 4 hex digits; the same seed gives the same one", () => {
    const fp = publicKeyFingerprint(bundleA);
    expect(fp).toMatch(/^[0-9a-f]{4}( [0-9a-f]{4}){7}$/);
    expect(fp.length).toBe(39);
    expect(publicKeyFingerprint(buildPublicKeyBundle(seedA))).toBe(fp);
    expect(publicKeyFingerprint(buildPublicKeyBundle(randomKey()))).not.toBe(
      publicKeyFingerprint(buildPublicKeyBundle(randomKey())),
    );
    // Hashed as given: a legacy key has one too. SHAKE128 of nothing, FIPS 202.
    expect(publicKeyFingerprint(new Uint8Array(0))).toBe("7f9c 2ba4 e88f 827d 6160 4550 7605 853e");
  });
});

describe("uuidv7", () => {
  it("lays out the example id of RFC 9562", () => {
    const random = Uint8Array.from([0xfc, 0xc3, 0xd8, 0xc4, 0xdc, 0x0c, 0x0c, 0x07, 0x39, 0x8f]);
    expect(uuidv7From(0x017f22e279b0, random)).toBe("017f22e2-79b0-7cc3-98c4-dc0c0c07398f");
  });

  it.each([
    [0, new Uint8Array(10), "00000000-0000-7000-8000-000000000000"],
    [2 ** 48 - 1, new Uint8Array(10).fill(0xff), "ffffffff-ffff-7fff-bfff-ffffffffffff"],
  ])("keeps version and variant at the extremes (%#)", (ms, random, id) => {
    expect(uuidv7From(ms, random)).toBe(id);
  });

  it("stamps the clock and version 7, variant 10, into new ids", () => {
    const before = Date.now();
    const ids = Array.from({ length: 50 }, () => uuidv7());
    const after = Date.now();
    for (const id of ids) {
      expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
      const ms = parseInt(id.replace(/-/g, "").slice(0, 12), 16);
      expect(ms).toBeGreaterThanOrEqual(before);
      expect(ms).toBeLessThanOrEqual(after);
    }
    expect(new Set(ids).size).toBe(ids.length);
  });
});
