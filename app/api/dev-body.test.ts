import { describe, expect, it } from "vitest";
import { renderDevBody } from "./dev-body";
import { decodeWire, encodeWire } from "./wire";

describe("renderDevBody", () => {
  const circular: Record<string, unknown> = {};
  circular.self = circular;
  const fn = function answer() {
    return 42;
  };
  it.each<[string, unknown, string | undefined]>([
    ["undefined", undefined, undefined],
    ["16 bytes", { key: new Uint8Array(16) }, '{\n  "key": "Uint8Array(16)"\n}'],
    [
      "a Node buffer, a raw buffer and a big integer",
      [Buffer.alloc(2), new ArrayBuffer(4), 5n],
      '[\n  "Uint8Array(2)",\n  "ArrayBuffer(4)",\n  "5n"\n]',
    ],
    ["a 300-character string", "x".repeat(300), JSON.stringify("x".repeat(256) + "… (300 chars)")],
    ["a cycle", circular, "<unserializable>"],
    ["a function", fn, String(fn)],
    ["a symbol", Symbol("tag"), "Symbol(tag)"],
    [
      "a login reply",
      decodeWire(encodeWire({ session_token: "s3cr3t", user_id: "0190d4c3-a2b1-7e3f-8c6d-5e4f3a2b1c0d" })),
      '{\n  "session_token": "<redacted>",\n  "user_id": "0190d4c3-a2b1-7e3f-8c6d-5e4f3a2b1c0d"\n}',
    ],
    [
      "a socket-token reply, and a token that is no text",
      [{ token: "t".repeat(300) }, { token: 7 }],
      '[\n  {\n    "token": "<redacted>"\n  },\n  {\n    "token": 7\n  }\n]',
    ],
  ])("%s", (_name, value, expected) => {
    expect(renderDevBody(value)).toBe(expected);
  });

  it("cuts a rendering longer than 8192 characters", () => {
    const text = renderDevBody(Array.from({ length: 3000 }, (_, i) => i))!;
    expect(text).toHaveLength(8192 + "… (truncated)".length);
    expect(text.slice(0, 8192)).toBe(
      JSON.stringify(
        Array.from({ length: 3000 }, (_, i) => i),
        null,
        2,
      ).slice(0, 8192),
    );
    expect(text.endsWith("… (truncated)")).toBe(true);
  });
});
