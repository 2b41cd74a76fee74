import { readFileSync } from "node:fs";
import { xchacha20poly1305 } from "@noble/ciphers/chacha.js";
import { describe, expect, it } from "vitest";
import { aeadBackend, aeadOpen, aeadSeal, loadAead } from "./aead";
import { utf8 } from "./bytes";
import { randomBytes } from "./random";
import { computeGolden } from "./testdata/golden";

const key = randomBytes(32);
// toEqual walks a megabyte element by element for seconds; Buffer compares it at once.
const same = (a: Uint8Array, b: Uint8Array) => Buffer.from(a).equals(Buffer.from(b));
const nonce = randomBytes(24);

describe("aeadSeal / aeadOpen on libsodium", () => {
  it("runs on the JavaScript cipher until libsodium has loaded, then on libsodium", async () => {
    expect(aeadBackend()).toBe("javascript");
    const before = aeadSeal(key, nonce, utf8("x"), "ctx");
    await loadAead();
    expect(aeadBackend()).toBe("libsodium");
    expect(aeadSeal(key, nonce, utf8("x"), "ctx")).toEqual(before);
  });

  it.each([0, 1, 15, 16, 17, 63, 64, 65, 1000, (1 << 20) + 3])(
    "%s bytes: the same bytes as the JavaScript cipher, opened again; a flipped byte is an invalid tag",
    async (size) => {
      await loadAead();
      const plaintext = randomBytes(size);
      const sealed = aeadSeal(key, nonce, plaintext, "pemra-note:1");
      expect(same(sealed, xchacha20poly1305(key, nonce, utf8("pemra-note:1")).encrypt(plaintext))).toBe(true);
      expect(same(aeadOpen(key, nonce, sealed, "pemra-note:1"), plaintext)).toBe(true);
      const flipped = sealed.slice();
      flipped[size]! ^= 0x80;
      expect(() => aeadOpen(key, nonce, flipped, "pemra-note:1")).toThrow("invalid tag");
      expect(() => aeadOpen(key, nonce, sealed, "pemra-note:2")).toThrow("invalid tag");
    },
  );

  it("reports malformed input as the JavaScript cipher does", async () => {
    await loadAead();
    const cases: [Uint8Array, Uint8Array, Uint8Array][] = [
      [key.subarray(0, 31), nonce, new Uint8Array(16)],
      [key, nonce.subarray(0, 12), new Uint8Array(16)],
      [key, nonce, new Uint8Array(15)],
    ];
    for (const [k, n, sealed] of cases) {
      const expected = (() => {
        try {
          xchacha20poly1305(k, n, utf8("ctx")).decrypt(sealed);
        } catch (error) {
          return (error as Error).message;
        }
        return "no error";
      })();
      expect(expected).not.toBe("no error");
      expect(() => aeadOpen(k, n, sealed, "ctx")).toThrow(expected);
    }
    expect(() => aeadSeal(key.subarray(0, 31), nonce, new Uint8Array(1), "ctx")).toThrow();
  });

  it("rebuilds the committed golden fixtures byte for byte on libsodium", async () => {
    await loadAead();
    const golden = JSON.parse(readFileSync(new URL("./testdata/golden.json", import.meta.url), "utf8"));
    expect(aeadBackend()).toBe("libsodium");
    expect(await computeGolden()).toEqual(golden);
  });
});
