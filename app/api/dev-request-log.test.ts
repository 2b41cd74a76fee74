import { afterEach, describe, expect, it } from "vitest";
import {
  clearRequestLog,
  recordRequest,
  renderDevBody,
  requestLog,
  setDevToolsEnabled,
} from "./dev-request-log";

afterEach(() => {
  setDevToolsEnabled(false);
  clearRequestLog();
});

describe("renderDevBody", () => {
  const circular: Record<string, unknown> = {};
  circular.self = circular;
  it.each<[string, unknown, string | undefined]>([
    ["undefined", undefined, undefined],
    [
      "bytes, buffers, bigints",
      { a: new Uint8Array(3), b: Buffer.alloc(2), c: new ArrayBuffer(4), d: 5n },
      '{\n  "a": "Uint8Array(3)",\n  "b": "Uint8Array(2)",\n  "c": "ArrayBuffer(4)",\n  "d": "5n"\n}',
    ],
    ["long text", "x".repeat(300), JSON.stringify("x".repeat(256) + "… (300 chars)")],
    ["unserializable", circular, "<unserializable>"],
    ["a function alone", () => 1, "<unserializable>"],
  ])("%s", (_name, value, expected) => {
    expect(renderDevBody(value)).toBe(expected);
  });

  it("cuts long results", () => {
    const text = renderDevBody(Array.from({ length: 3000 }, (_, i) => i))!;
    expect(text.length).toBe(8192 + "… (truncated)".length);
    expect(text.endsWith("… (truncated)")).toBe(true);
  });
});

describe("recordRequest", () => {
  it("keeps the newest 200 entries with increasing ids, only while on", () => {
    recordRequest({ transport: "WS", label: "off", status: "ok", durationMs: 1 });
    setDevToolsEnabled(true);
    for (let i = 0; i < 205; i++)
      recordRequest({ transport: "WS", label: `n${i}`, status: "ok", durationMs: 1 });
    const log = requestLog();
    expect(log).toHaveLength(200);
    expect(log[0]!.label).toBe("n5");
    expect(log[199]!.id - log[0]!.id).toBe(199);
  });
});
