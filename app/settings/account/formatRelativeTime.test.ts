import { afterEach, describe, expect, it, vi } from "vitest";
import { formatRelativeTime } from "./formatRelativeTime";

const now = Date.UTC(2026, 4, 20, 12, 0, 0);
const second = 1000;
const minute = 60 * second;
const hour = 60 * minute;

describe("formatRelativeTime", () => {
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  it.each([
    ["en", -30 * second, "30 seconds ago"],
    ["en", -90 * minute, "1 hour ago"],
    ["en", -36 * hour, "yesterday"],
    ["en", 90 * minute, "in 2 hours"],
    ["en", -59.4 * second, "59 seconds ago"],
    ["en", -3 * 24 * hour, "3 days ago"],
    ["fi", -30 * second, "30 sekuntia sitten"],
  ])("%s, %d ms from now: %s", (locale, offset, text) => {
    vi.useFakeTimers({ now });
    expect(formatRelativeTime(locale, now + offset)).toBe(text);
  });

  it("falls back to the locale's date, then to the ISO date", () => {
    vi.useFakeTimers({ now });
    const failing = function (): never {
      throw new RangeError("no relative times here");
    };
    vi.spyOn(Intl, "RelativeTimeFormat").mockImplementation(failing);
    expect(formatRelativeTime("en-US", now)).toBe("5/20/2026");
    vi.spyOn(Date.prototype, "toLocaleDateString").mockImplementation(failing);
    expect(formatRelativeTime("en-US", now)).toBe("2026-05-20");
  });
});
