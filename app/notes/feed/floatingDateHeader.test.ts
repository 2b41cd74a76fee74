import { describe, expect, it } from "vitest";
import { floatingDateHeader, type DateHeader } from "./floatingDateHeader";

// Rows 10 to 14 are loaded: day A (10, 11), day B (12, 13), day C (14).
const labels = ["A", "A", "B", "B", "C"];
const startsDate = [true, false, true, false, true];

function header(firstVisible: number, tops: Record<number, number>, scrollingUp = false): DateHeader {
  return floatingDateHeader({
    labels,
    startsDate,
    startIndex: 10,
    firstVisible,
    rowTop: (index) => tops[index],
    scrollingUp,
  });
}

describe("floatingDateHeader", () => {
  it.each([
    // [case, first visible, tops, scrolling up, expected]
    ["inside a day", 11, { 11: -30, 12: 120 }, false, { text: "A", hiddenDateIndex: 10, shift: 0 }],
    [
      "the next day's row pushes it up",
      11,
      { 11: -60, 12: 10 },
      false,
      { text: "A", hiddenDateIndex: 10, shift: 18 },
    ],
    [
      "the next day's row at the very edge",
      11,
      { 11: -60, 12: 28 },
      false,
      { text: "A", hiddenDateIndex: 10, shift: 0 },
    ],
    [
      "a day's first row at the top",
      12,
      { 12: -5, 14: 300 },
      false,
      { text: "B", hiddenDateIndex: 12, shift: 0 },
    ],
    [
      "that row just below the top",
      12,
      { 12: 3, 14: 300 },
      false,
      { text: "A", hiddenDateIndex: 10, shift: 25 },
    ],
    [
      "scrolling up, the row within 28 px above the top",
      12,
      { 12: -5, 14: 300 },
      true,
      { text: "A", hiddenDateIndex: 10, shift: 33 },
    ],
    [
      "scrolling up, the row further above",
      12,
      { 12: -40, 14: 300 },
      true,
      { text: "B", hiddenDateIndex: 12, shift: 0 },
    ],
    [
      "the oldest loaded row has no earlier date",
      10,
      { 10: 8, 12: 400 },
      true,
      { text: "A", hiddenDateIndex: 10, shift: 0 },
    ],
    ["the first visible row's top unknown", 12, {}, true, { text: "B", hiddenDateIndex: 12, shift: 0 }],
    ["the last day, no next row", 14, { 14: -50 }, false, { text: "C", hiddenDateIndex: 14, shift: 0 }],
    ["the first visible row not loaded", 5, { 5: 0 }, false, { text: null, hiddenDateIndex: null, shift: 0 }],
    ["no visible row", -1, {}, false, { text: null, hiddenDateIndex: null, shift: 0 }],
  ])("%s", (_case, firstVisible, tops, scrollingUp, expected) => {
    expect(header(firstVisible, tops, scrollingUp)).toEqual(expected);
  });
});
