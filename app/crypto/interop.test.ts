// Checks against second implementations: libsodium for XChaCha20-Poly1305; PQClean (WebAssembly,
// from the project's packages, so on every machine) for ML-DSA-65, ML-KEM-768 and X-Wing; and
// Python's `cryptography` (OpenSSL) for ML-DSA-65 and X-Wing where the machine has a version with
// them. Missing tools make the first two fail, never skip; the Python check skips with its reason.
import { ml_kem768_x25519 } from "@noble/post-quantum/hybrid.js";
import { describe, expect, it } from "vitest";
import {
  pythonInterop,
  pythonPostQuantumMissing,
  sodiumAead,
  type PyRequest,
} from "../../tests/crypto/native";
import { mldsa65Keygen, mldsa65Sign, mldsa65Verify } from "../../tests/crypto/pqclean";
import { xwingDecapsulate, xwingEncapsulate, xwingPublicKey } from "../../tests/crypto/xwing";
import { utf8 } from "./bytes";
import { eciesOpen, ECIES_V2 } from "./ecies";
import { decryptEnvelope, encryptEnvelope } from "./envelope";
import { hkdfLabel } from "./hash";
import { buildPublicKeyBundle, deriveIdentityKeys, deriveXwingSeed } from "./identity";
import { MLDSA_SEED_LABEL, noteLabel } from "./labels";
import { randomBytes } from "./random";
import { signWithSeed, signWithSeedUsing, verifyWithBundle } from "./signature";
import { aeadSeal } from "./aead";

const hex = (b: Uint8Array) => Buffer.from(b).toString("hex");
const unhex = (s: string) => new Uint8Array(Buffer.from(s, "hex"));

describe("envelopes against libsodium's XChaCha20-Poly1305", () => {
  const key = randomBytes(32);
  const label = noteLabel("0190f5e2-1c3a-7b4d-8e9f-0a1b2c3d4e5f");

  it.each([0, 1, 64, 4099])(
    "%s-byte plaintext: ours opens in libsodium, libsodium's opens in ours",
    async (n) => {
      const plaintext = randomBytes(n);
      const env = await encryptEnvelope(key, plaintext, label, 9);
      const nonce = env.subarray(3, 27);
      expect(sodiumAead("open", key, nonce, utf8(label), env.subarray(27))).toEqual(plaintext);
      expect(sodiumAead("open", key, nonce, utf8(label + "x"), env.subarray(27))).toBeNull();

      const theirs = sodiumAead("seal", key, nonce, utf8(label), plaintext)!;
      expect(theirs).toEqual(env.subarray(27));
      const v2 = new Uint8Array([0x02, 0x00, 0x09, ...nonce, ...theirs]);
      expect(await decryptEnvelope(key, v2, label)).toEqual(plaintext);
    },
  );
});

const namedSeeds = [
  ["zero", new Uint8Array(32)],
  ["counting", Uint8Array.from({ length: 32 }, (_, i) => i)],
  ["random", randomBytes(32)],
] as const;
const seeds = namedSeeds.map(([, seed]) => seed);
const message = utf8("a grant's signed message");

function ourKeys(seed: Uint8Array) {
  const keys = deriveIdentityKeys(seed);
  const xwingSeed = deriveXwingSeed(seed);
  const encap = ml_kem768_x25519.encapsulate(keys.xwingPublicKey);
  return { seed, keys, xwingSeed, encap, signature: signWithSeed(message, seed) };
}

/** A sealed box built around another implementation's encapsulation opens with our seed. */
function opensTheirSealedBox(seed: Uint8Array, cipherText: Uint8Array, sharedSecret: Uint8Array) {
  const nonce = randomBytes(24);
  const sealed = aeadSeal(sharedSecret, nonce, message, "ctx");
  const box = new Uint8Array([ECIES_V2, ...cipherText, ...nonce, ...sealed]);
  expect(eciesOpen(seed, box, "ctx")).toEqual(message);
}

describe("identity keys against PQClean", () => {
  it.each(namedSeeds)(
    "%s seed: the same ML-DSA-65 key pair and signatures, each verifying the other's",
    (_name, seed) => {
      const o = ourKeys(seed);
      const theirs = mldsa65Keygen(hkdfLabel(seed, MLDSA_SEED_LABEL));
      expect(hex(theirs.publicKey)).toBe(hex(o.keys.mldsaPublicKey));
      expect(hex(theirs.secretKey)).toBe(hex(o.keys.mldsaSecretKey));

      // With the same hedging bytes both sign identically; either side's signature verifies on the other.
      const rnd = randomBytes(32);
      const theirSig = mldsa65Sign(message, theirs.secretKey, rnd);
      expect(hex(theirSig)).toBe(hex(signWithSeedUsing(message, seed, rnd)));
      expect(verifyWithBundle(theirSig, message, buildPublicKeyBundle(seed))).toBe(true);
      expect(verifyWithBundle(theirSig, utf8("other"), buildPublicKeyBundle(seed))).toBe(false);
      expect(mldsa65Verify(o.signature, message, theirs.publicKey)).toBe(true);
      expect(mldsa65Verify(o.signature, utf8("other"), theirs.publicKey)).toBe(false);
    },
  );

  it.each(namedSeeds)(
    "%s seed: the same X-Wing public key, and each side decapsulates the other's shared secret",
    (_name, seed) => {
      const o = ourKeys(seed);
      expect(hex(xwingPublicKey(o.xwingSeed))).toBe(hex(o.keys.xwingPublicKey));
      expect(hex(xwingDecapsulate(o.xwingSeed, o.encap.cipherText))).toBe(hex(o.encap.sharedSecret));
      const flipped = o.encap.cipherText.slice();
      flipped[5]! ^= 1;
      expect(hex(xwingDecapsulate(o.xwingSeed, flipped))).not.toBe(hex(o.encap.sharedSecret));

      const theirs = xwingEncapsulate(o.keys.xwingPublicKey);
      expect(hex(ml_kem768_x25519.decapsulate(theirs.cipherText, o.xwingSeed))).toBe(
        hex(theirs.sharedSecret),
      );
      opensTheirSealedBox(seed, theirs.cipherText, theirs.sharedSecret);
    },
  );
});

describe("identity keys against Python's cryptography", () => {
  it("agrees on ML-DSA-65 keys and signatures and on X-Wing keys and shared secrets", (ctx) => {
    const missing = pythonPostQuantumMissing();
    if (missing) ctx.skip(missing);
    const ours = seeds.map(ourKeys);
    const requests: PyRequest[] = [];
    for (const o of ours) {
      const mldsaSeed = hex(hkdfLabel(o.seed, MLDSA_SEED_LABEL));
      requests.push(
        { op: "mldsa_public", seed: mldsaSeed },
        {
          op: "mldsa_verify",
          publicKey: hex(o.keys.mldsaPublicKey),
          message: hex(message),
          signature: hex(o.signature),
        },
        {
          op: "mldsa_verify",
          publicKey: hex(o.keys.mldsaPublicKey),
          message: hex(utf8("other")),
          signature: hex(o.signature),
        },
        { op: "mldsa_sign", seed: mldsaSeed, message: hex(message) },
        { op: "xwing_public", seed: hex(o.xwingSeed) },
        { op: "xwing_decapsulate", seed: hex(o.xwingSeed), cipherText: hex(o.encap.cipherText) },
        { op: "xwing_encapsulate", publicKey: hex(o.keys.xwingPublicKey) },
      );
    }
    const replies = pythonInterop(requests);
    ours.forEach((o, i) => {
      const [pub, good, bad, theirSig, xpub, decap, encap] = replies.slice(i * 7, i * 7 + 7);
      expect(pub!.publicKey).toBe(hex(o.keys.mldsaPublicKey));
      expect([good!.ok, bad!.ok]).toEqual([true, false]);
      const bundle = buildPublicKeyBundle(o.seed);
      expect(verifyWithBundle(unhex(theirSig!.signature), message, bundle)).toBe(true);
      expect(verifyWithBundle(unhex(theirSig!.signature), utf8("other"), bundle)).toBe(false);
      expect(xpub!.publicKey).toBe(hex(o.keys.xwingPublicKey));
      expect(decap!.sharedSecret).toBe(hex(o.encap.sharedSecret));
      expect(hex(ml_kem768_x25519.decapsulate(unhex(encap!.cipherText), o.xwingSeed))).toBe(
        encap!.sharedSecret,
      );
      opensTheirSealedBox(o.seed, unhex(encap!.cipherText), unhex(encap!.sharedSecret));
    });
  });
});
