import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { formatErrorForLog, formatLogArg } from "./logFormat";

// The ring is one per page: each test gets a fresh module, so a fresh, empty ring.
let ring: typeof import("./logRing");
beforeEach(async () => {
  vi.resetModules();
  ring = await import("./logRing");
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(new Date("2026-01-31T09:05:07.123Z"));
});
afterEach(() => vi.useRealTimers());

const stamp = "2026-01-31T09:05:07.123Z";
// "<stamp> INFO " is 30 characters.
const prefix = `${stamp} INFO `;

describe("log ring", () => {
  it("writes time, level and the arguments joined by blanks", () => {
    ring.appendLogLine("warn", ["sync.pull:", { page: 2 }, 3, undefined]);
    ring.appendLogLine("error", ["x"]);
    expect(ring.readLogRing()).toBe(`${stamp} WARN sync.pull: {"page":2} 3 undefined\n${stamp} ERROR x`);
  });

  it.each([
    ["a 1000-character line is kept whole", 1000 - prefix.length, "x".repeat(1000 - prefix.length)],
    [
      "a 1001-character line is cut with the marker",
      1001 - prefix.length,
      "x".repeat(1000 - prefix.length) + "… (truncated)",
    ],
  ])("%s", (_name, fill, kept) => {
    ring.appendLogLine("info", ["x".repeat(fill)]);
    expect(ring.readLogRing()).toBe(prefix + kept);
  });

  it("counts UTF-8 bytes plus the newline: a 3-byte character counts 3", () => {
    ring.appendLogLine("info", ["€"]);
    expect(ring.logRing.lines[0]?.bytes).toBe(prefix.length + 3 + 1);
    expect(ring.logRing.bytes).toBe(prefix.length + 4);
  });

  it("keeps at most 200 lines: the 201st drops the oldest", () => {
    for (let i = 1; i <= 201; i++) ring.appendLogLine("info", [`line ${i}`]);
    expect(ring.logRing.lines).toHaveLength(200);
    expect(ring.logRing.lines[0]?.text).toBe(`${prefix}line 2`);
    expect(ring.logRing.lines.at(-1)?.text).toBe(`${prefix}line 201`);
  });

  it("keeps at most 256 KiB, with the byte total kept exactly", () => {
    // The longest line there can be: 1000 UTF-16 units, 970 of them 3-byte characters, plus the
    // marker: 30 + 2910 + 15 bytes and the newline. 88 of them fit (260128), the 89th would not.
    const counts: number[] = [];
    for (let i = 0; i < 100; i++) {
      ring.appendLogLine("info", ["€".repeat(1000)]);
      counts.push(ring.logRing.lines.length);
      expect(ring.logRing.bytes).toBe(ring.logRing.lines.reduce((n, l) => n + l.bytes, 0));
    }
    expect(ring.logRing.lines[0]?.bytes).toBe(2956);
    expect(Math.max(...counts)).toBe(88);
    expect(counts.at(-1)).toBe(88);
    expect(ring.logRing.bytes).toBe(88 * 2956);
  });

  it("reads null while empty", () => {
    expect(ring.readLogRing()).toBeNull();
  });
});

describe("rendering logged values", () => {
  const withStack = new TypeError("bad input");
  const foreignStack = Object.assign(new Error("boom"), { stack: "at f (a.js:1:2)\nat g (a.js:3:4)" });
  const noStack = Object.assign(new RangeError("far"), { stack: undefined });
  const cycle: Record<string, unknown> = { a: 1 };
  cycle.self = cycle;

  it.each<[string, unknown, string]>([
    ["a string unchanged", 'say "hi"', 'say "hi"'],
    ["an object as compact JSON", { a: 1, b: [true, null] }, '{"a":1,"b":[true,null]}'],
    ["undefined as its plain form", undefined, "undefined"],
    ["a symbol as its plain form", Symbol("s"), "Symbol(s)"],
    ["a cycle as its plain form", cycle, "[object Object]"],
    ["a BigInt as its plain form", 12345678901234567890n, "12345678901234567890"],
    ["an error whose stack starts with its head: the stack alone", withStack, withStack.stack ?? ""],
    [
      "an error with another stack: head, newline, stack",
      foreignStack,
      "Error: boom\nat f (a.js:1:2)\nat g (a.js:3:4)",
    ],
    ["an error without a stack: the head", noStack, "RangeError: far"],
  ])("%s", (_name, value, text) => {
    expect(formatLogArg(value)).toBe(text);
  });

  it("an error's stack that begins with its head is not repeated", () => {
    expect(withStack.stack?.startsWith("TypeError: bad input\n")).toBe(true);
    expect(formatErrorForLog(withStack).match(/TypeError: bad input/g)).toHaveLength(1);
  });

  it("never fails, not even on a value whose every form throws", () => {
    const hostile = {
      toJSON() {
        throw new Error("no json");
      },
      toString() {
        throw new Error("no string");
      },
    };
    expect(formatLogArg(hostile)).toBe("[object Object]");
  });
});
