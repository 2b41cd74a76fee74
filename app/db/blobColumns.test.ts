import { describe, expect, it } from "vitest";
import { assertNoBlobParams, reviveBlobColumns } from "./blobColumns";

describe("reviveBlobColumns", () => {
  it.each([
    ["a list of numbers in a blob column", { crdt_doc: [1, 2, 255] }, { crdt_doc: Uint8Array.of(1, 2, 255) }],
    ["an empty list", { payload: [] }, { payload: new Uint8Array(0) }],
    ["a record of byte values", { entry: { 0: 7, 1: 8 } }, { entry: Uint8Array.of(7, 8) }],
    ["null", { signature: null }, { signature: null }],
    ["text and numbers", { public_key: "k", argon2_salt: 3 }, { public_key: "k", argon2_salt: 3 }],
    ["a list in a column of another name", { ids: [1, 2] }, { ids: [1, 2] }],
  ])("%s", (_name, row, expected) => {
    const rows = [row as Record<string, unknown>];
    expect(reviveBlobColumns(rows)).toBe(rows);
    expect(rows[0]).toEqual(expected);
  });

  it("leaves a byte array as the same object", () => {
    const bytes = Uint8Array.of(1);
    const rows = [{ encryption_key: bytes }];
    reviveBlobColumns(rows);
    expect(rows[0]!.encryption_key).toBe(bytes);
  });
});

describe("assertNoBlobParams", () => {
  it("refuses byte arrays and passes everything else", () => {
    expect(() => assertNoBlobParams([1, Uint8Array.of(1)])).toThrow(
      "blob params must be written inside a transaction, not the outer adapter",
    );
    expect(() => assertNoBlobParams(undefined)).not.toThrow();
    expect(() => assertNoBlobParams([null, 1, "x"])).not.toThrow();
  });
});
