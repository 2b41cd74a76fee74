import { expect, it } from "vitest";

it("runs without the fake server", () => {
  expect([1, 2].map((n) => n * 2)).toEqual([2, 4]);
});
