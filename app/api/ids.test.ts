import { describe, expect, it } from "vitest";
import { checkedIdForPath, pathSegment } from "./ids";

describe("ids in paths", () => {
  const uuid = "0190d4c3-a2b1-7e3f-8c6d-5e4f3a2b1c0d";
  it("passes real ids unchanged", () => {
    expect(checkedIdForPath(uuid)).toBe(uuid);
    expect(checkedIdForPath(uuid.toUpperCase())).toBe(uuid.toUpperCase());
    expect(pathSegment(uuid)).toBe(uuid);
  });
  it.each(["../x", "", "a/b", `${uuid}/..`, "0190d4c3a2b1-7e3f-8c6d-5e4f3a2b1c0d", 42, null])(
    "refuses %j",
    (bad) => {
      expect(() => checkedIdForPath(bad)).toThrow(/not a valid id/);
    },
  );
  it("encodes what would escape a path segment", () => {
    expect(pathSegment("../x")).toBe("..%2Fx");
    expect(pathSegment("a?b#c")).toBe("a%3Fb%23c");
  });
  it.each(["", ".", ".."])("refuses the path segment %j", (bad) => {
    expect(() => pathSegment(bad)).toThrow(/invalid path parameter/);
  });
});
