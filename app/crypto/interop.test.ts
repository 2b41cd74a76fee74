// Checks against second implementations: libsodium for XChaCha20-Poly1305, Python's `cryptography`
// (OpenSSL) for ML-DSA-65 and X-Wing. Missing tools make these tests fail, never skip.
import { ml_kem768_x25519 } from "@noble/post-quantum/hybrid.js";
import { describe, expect, it } from "vitest";
import { pythonInterop, sodiumAead, type PyRequest } from "../../tests/crypto/native";
import { utf8 } from "./bytes";
import { eciesOpen, ECIES_V2 } from "./ecies";
import { decryptEnvelope, encryptEnvelope } from "./envelope";
import { hkdfLabel } from "./hash";
import { buildPublicKeyBundle, deriveIdentityKeys, deriveXwingSeed } from "./identity";
import { MLDSA_SEED_LABEL, noteLabel } from "./labels";
import { randomBytes } from "./random";
import { signWithSeed, verifyWithBundle } from "./signature";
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

describe("identity keys against Python's cryptography", () => {
  const seeds = [new Uint8Array(32), Uint8Array.from({ length: 32 }, (_, i) => i), randomBytes(32)];
  const message = utf8("a grant's signed message");

  it("agrees on ML-DSA-65 keys and signatures and on X-Wing keys and shared secrets", () => {
    const ours = seeds.map((seed) => {
      const keys = deriveIdentityKeys(seed);
      const xwingSeed = deriveXwingSeed(seed);
      const encap = ml_kem768_x25519.encapsulate(keys.xwingPublicKey);
      return { seed, keys, xwingSeed, encap, signature: signWithSeed(message, seed) };
    });
    const requests: PyRequest[] = [{ op: "about" }];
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
    const [about, ...replies] = pythonInterop(requests);
    expect(Number(about!.cryptography.split(".")[0])).toBeGreaterThanOrEqual(48);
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
      // A sealed box built around Python's encapsulation opens with our seed.
      const nonce = randomBytes(24);
      const sealed = aeadSeal(unhex(encap!.sharedSecret), nonce, message, "ctx");
      const box = new Uint8Array([ECIES_V2, ...unhex(encap!.cipherText), ...nonce, ...sealed]);
      expect(eciesOpen(o.seed, box, "ctx")).toEqual(message);
    });
  });
});
