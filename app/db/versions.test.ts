import { describe, expect, it } from "vitest";

import { compareVersions, isOlderVersion, maxVersion, parseVersion } from "./versions";

describe("versions", () => {
  it.each([
    ["1.0", "1.0.0", 0],
    ["1.2.3-beta", "1.2.3", 0],
    ["2.0.0+build.5", "2.0.0", 0],
    ["1.10.0", "1.9.9", 1],
    ["0.4.9", "0.5.0", -1],
    ["1.x", "1.0", 0],
    ["", "0", 0],
    [" 1.2 ", "1.2.0", 0],
    ["1.0.5", "1.0.5-beta", 0],
    ["1.1.0", "1.0.5", 1],
    ["0.5.0", "0.6.0", -1],
  ])("compareVersions(%j, %j) is %i", (a, b, expected) => {
    expect(compareVersions(a, b)).toBe(expected);
    expect(compareVersions(b, a)).toBe(-expected || 0);
    expect(isOlderVersion(a, b)).toBe(expected === -1);
  });

  it("parses leading digits of each part, dropping pre-release and build text", () => {
    expect(parseVersion("1. 2.3x.y-rc.1")).toEqual([1, 2, 3, 0]);
    expect(parseVersion("+4")).toEqual([0]);
  });

  it("maxVersion keeps the first of two equal versions as written", () => {
    expect(maxVersion("0.5", "0.5.0")).toBe("0.5");
    expect(maxVersion("0.0.0", "0.5.0")).toBe("0.5.0");
    expect(maxVersion("0.6.0", "0.5.0")).toBe("0.6.0");
  });
});
