import { afterEach, describe, expect, it, vi } from "vitest";
import { logger } from "./logger";
import { blockedSource, installPolicyViolationLog } from "./policy-violations";

function violation(effectiveDirective: string, blockedURI: string, sourceFile = "") {
  return Object.assign(new Event("securitypolicyviolation"), {
    effectiveDirective,
    blockedURI,
    sourceFile,
    lineNumber: 3,
    columnNumber: 9,
  });
}

describe("policy violation log", () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ["inline", "inline"],
    ["", "inline"],
    ["eval", "eval"],
    ["data", "data"],
    ["https://evil.example:8443/collect?key=c2VjcmV0#x", "https://evil.example:8443"],
    ["ws://127.0.0.1:4000/socket", "ws://127.0.0.1:4000"],
    ["blob:pemra://localhost/0b1c", "blob:"],
  ])("logs %j as %j", (uri, logged) => {
    expect(blockedSource(uri)).toBe(logged);
  });

  it("warns once for each directive and blocked source, never with a URL's path or query", () => {
    const warn = vi.spyOn(logger, "warn").mockImplementation(() => undefined);
    const target = new EventTarget();
    const remove = installPolicyViolationLog(target);
    for (const v of [
      violation("script-src-elem", "inline", "pemra://localhost/assets/index.js"),
      violation("script-src-elem", "inline"),
      violation("script-src-attr", "inline"),
      violation("connect-src", "https://evil.example/a?key=1"),
      violation("connect-src", "https://evil.example/b?key=2"),
      violation("img-src", "https://evil.example/c.png"),
    ]) {
      target.dispatchEvent(v);
    }
    remove();
    target.dispatchEvent(violation("frame-src", "https://other.example/"));
    expect(warn.mock.calls.map(([m]) => m)).toEqual([
      "securitypolicyviolation: script-src-elem blocked inline at pemra://localhost/assets/index.js:3:9",
      "securitypolicyviolation: script-src-attr blocked inline",
      "securitypolicyviolation: connect-src blocked https://evil.example",
      "securitypolicyviolation: img-src blocked https://evil.example",
    ]);
  });
});
