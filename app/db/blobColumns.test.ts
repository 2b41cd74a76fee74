import { describe, expect, it } from "vitest";
import { assertNoBlobParams } from "./blobColumns";

describe("assertNoBlobParams", () => {
  it("refuses byte arrays and passes everything else", () => {
    expect(() => assertNoBlobParams([1, Uint8Array.of(1)])).toThrow(
      "blob params must be written inside a transaction, not the outer adapter",
    );
    expect(() => assertNoBlobParams(undefined)).not.toThrow();
    expect(() => assertNoBlobParams([null, 1, "x"])).not.toThrow();
  });
});
