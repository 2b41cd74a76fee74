import { describe, expect, it } from "vitest";

import { reminderTitle } from "./reminderTitle";

const long = "x".repeat(100);

describe("reminderTitle", () => {
  it.each([
    [null, ""],
    ["", ""],
    [" \n\t\n", ""],
    ["  Call the bank  \nsecond", "Call the bank"],
    [`   \n${long}`, `${"x".repeat(79)}…`],
    ["y".repeat(80), "y".repeat(80)],
    ["\r\n first\r\nsecond", "first"],
  ])("%j gives %j", (plaintext, title) => {
    expect(reminderTitle(plaintext)).toBe(title);
  });
});
