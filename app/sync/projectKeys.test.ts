import { describe, expect, it } from "vitest";
import { encryptEnvelope } from "../crypto/envelope";
import { appendKeyGeneration } from "../crypto/keySet";
import { projectKeyLabel } from "../crypto/labels";
import { newestKey, UnsupportedKeyFormatError, unwrapProjectKey } from "./projectKeys";

const key0 = new Uint8Array(32).fill(1);
const key1 = new Uint8Array(32).fill(2);
const dataKeySet = appendKeyGeneration(key0, key1);
const label = projectKeyLabel("p1", "u1");

describe("unwrapProjectKey", () => {
  it("opens a set wrapped under any held generation", async () => {
    const projectSet = appendKeyGeneration(new Uint8Array(32).fill(9), new Uint8Array(32).fill(8));
    for (const [key, epoch] of [
      [key0, 0],
      [key1, 1],
    ] as const) {
      const wrapped = await encryptEnvelope(key, projectSet, label, epoch);
      expect(await unwrapProjectKey(dataKeySet, wrapped, "p1", "u1")).toEqual(projectSet);
    }
    expect(newestKey(projectSet)).toEqual({ key: new Uint8Array(32).fill(8), epoch: 1 });
    expect(newestKey(key0)).toEqual({ key: key0, epoch: 0 });
  });

  it.each([
    [
      "an envelope of version 3",
      async () => new Uint8Array([3, 0, 0, 1, 2, 3]),
      true,
      "project p1 wrapped key has an unsupported envelope version 3",
    ],
    [
      "no bytes",
      async () => new Uint8Array(0),
      true,
      "project p1 wrapped key has an unsupported envelope version none",
    ],
    [
      "a generation not held",
      () => encryptEnvelope(key0, key0, label, 5),
      false,
      "unwrapUnderDataKey: data_key generation 5 not held",
    ],
    [
      "a container of version 7",
      () => encryptEnvelope(key1, new Uint8Array([7, ...key0]), label, 1),
      true,
      "project p1 key container has an unsupported version 7",
    ],
    [
      "a container of a partial key",
      () => encryptEnvelope(key1, new Uint8Array([1, ...key0, 5]), label, 1),
      true,
      "project p1 key container has an unsupported version 1",
    ],
  ])("refuses %s", async (_what, wrap, unsupported, text) => {
    const failure = await unwrapProjectKey(dataKeySet, await wrap(), "p1", "u1").catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe(text);
    expect(failure instanceof UnsupportedKeyFormatError).toBe(unsupported);
  });

  it("fails to open a set wrapped for another user", async () => {
    const wrapped = await encryptEnvelope(key0, key1, projectKeyLabel("p1", "u2"), 0);
    await expect(unwrapProjectKey(dataKeySet, wrapped, "p1", "u1")).rejects.toThrow();
  });
});
