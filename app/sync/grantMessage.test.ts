import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { buildPublicKeyBundle } from "../crypto/identity";
import { projectId, seedA, seedB, userId } from "../crypto/testdata/golden";
import {
  grantSignedBytes,
  openGrant,
  sealGrant,
  signGrant,
  verifyGrant,
  type GrantFields,
} from "./grantMessage";

const golden: Record<string, string> = JSON.parse(
  readFileSync(new URL("../crypto/testdata/golden.json", import.meta.url), "utf8"),
);
const unhex = (s: string) => new Uint8Array(Buffer.from(s, "hex"));
const bundleOf = buildPublicKeyBundle;
const fields: GrantFields = { version: 1, projectId, keyEpoch: 3, recipientUserId: userId };

describe("the grant's signed message", () => {
  it("is version, project id, epoch, recipient id and the box, as the committed fixture", () => {
    const box = unhex(golden.sealedBox!);
    const message = grantSignedBytes(fields, box);
    expect(message).toEqual(unhex(golden.grantSignedMessage!));
    expect(message.length).toBe(2 + 36 + 2 + 36 + box.length);
    expect(message.subarray(76)).toEqual(box);
  });

  it.each([
    [{ keyEpoch: -1 }, "Grant key_epoch out of range: -1"],
    [{ keyEpoch: 65536 }, "Grant key_epoch out of range: 65536"],
    [{ keyEpoch: 1.5 }, "Grant key_epoch out of range: 1.5"],
    [{ version: 65536 }, "Grant version out of range: 65536"],
    [{ version: -2 }, "Grant version out of range: -2"],
    // The epoch is checked first.
    [{ keyEpoch: 70000, version: 70000 }, "Grant key_epoch out of range: 70000"],
  ])("refuses %o", (patch, text) => {
    expect(() => grantSignedBytes({ ...fields, ...patch }, new Uint8Array(1))).toThrow(text);
  });

  it("verifies with the signer's bundle only, and not after any change of field or box", () => {
    const keySet = new Uint8Array(32).fill(7);
    const box = sealGrant(bundleOf(seedB), keySet, fields);
    const signature = signGrant(seedA, fields, box);
    expect(verifyGrant(bundleOf(seedA), signature, fields, box)).toBe(true);
    expect(verifyGrant(bundleOf(seedB), signature, fields, box)).toBe(false);
    const flipped = box.slice();
    flipped[100]! ^= 1;
    expect(verifyGrant(bundleOf(seedA), signature, fields, flipped)).toBe(false);
    for (const patch of [{ keyEpoch: 4 }, { recipientUserId: projectId }, { version: 2 }]) {
      expect(verifyGrant(bundleOf(seedA), signature, { ...fields, ...patch }, box)).toBe(false);
    }
    expect(openGrant(seedB, box, fields)).toEqual(keySet);
    expect(() => openGrant(seedA, box, fields)).toThrow();
    expect(() => openGrant(seedB, box, { ...fields, keyEpoch: 4 })).toThrow();
  });
});
