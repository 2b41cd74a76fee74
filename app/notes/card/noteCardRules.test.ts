import { describe, expect, it } from "vitest";
import { stripTrailingEmptyParagraphs, trimTrailingWhitespace } from "./copiedSelection";
import { isLightColor } from "./isLightColor";
import { taskStripPress, taskStripState, taskStripTooltip, type TaskStripState } from "./taskStrip";

describe("the task strip", () => {
  it.each<[TaskStripState, boolean, string | null, unknown]>([
    ["none", false, "toggleTask", { id: "n", isTask: true }],
    ["none", true, "toggleTask", { id: "n", isTask: true }],
    ["active", false, "toggleDone", { id: "n", isDone: true }],
    ["active", true, "toggleDone", { id: "n", isDone: true }],
    ["done", true, "toggleDone", { id: "n", isDone: false }],
    ["done", false, "toggleTask", { id: "n", isTask: false }],
    ["none-frozen", false, null, undefined],
    ["active-frozen", true, null, undefined],
    ["done-frozen", false, null, undefined],
  ])("pressed in state %s (Done tab: %s) runs %s", (state, doneList, operation, args) => {
    const press = taskStripPress(state, "n", doneList);
    expect(press?.operation ?? null).toBe(operation);
    expect(press?.args).toEqual(args);
  });

  it.each([
    [{ is_task: 0, is_done: 0 }, false, "none"],
    [{ is_task: 1, is_done: 0 }, false, "active"],
    [{ is_task: 1, is_done: 1 }, false, "done"],
    // A done flag left on a note that is no task any more does not make it one.
    [{ is_task: 0, is_done: 1 }, false, "none"],
    [{ is_task: 1, is_done: 1 }, true, "done-frozen"],
  ])("a note %o (project archived: %s) is %s", (note, archived, state) => {
    expect(taskStripState(note, archived)).toBe(state);
  });

  it.each<[TaskStripState, boolean, string | null]>([
    ["none", false, null],
    ["active", true, "notes.markDone"],
    ["done", true, "notes.markNotDone"],
    ["done", false, "notes.clearTask"],
    ["done-frozen", true, "notes.markNotDone"],
  ])("in state %s (Done tab: %s) is titled %s", (state, doneList, key) => {
    expect(taskStripTooltip(state, doneList)).toBe(key);
  });
});

describe("isLightColor", () => {
  it.each([
    ["#ffffff", true],
    ["#000000", false],
    // Palette colours near the threshold: 121.9, 119.2, 120.7 and 117.0.
    ["#3b82f6", true],
    ["#ef4444", false],
    ["#f43f5e", true],
    ["#6366f1", false],
    ["#FFC53D", true],
    // Just over and just at the threshold: 0.587 * 205 = 120.3, 0.299 * 255 + 0.587 * 74 = 119.7.
    ["#00cd00", true],
    ["#ff4a00", false],
    ["white", false],
    ["#fff", false],
    ["#ffffffff", false],
  ])("%s is light: %s", (color, light) => {
    expect(isLightColor(color)).toBe(light);
  });
});

describe("a copied selection", () => {
  it.each([
    ["line one\nline two \n\t ", "line one\nline two"],
    ["  leading kept", "  leading kept"],
    ["\u00a0\n", ""],
    ["", ""],
  ])("text %j is copied as %j", (text, copied) => {
    expect(trimTrailingWhitespace(text)).toBe(copied);
  });

  it.each([
    ["<p>a</p><p></p>", "<p>a</p>"],
    ["<p>a</p>\n<p> </p>\n<P>&nbsp;<br></P>\n", "<p>a</p>"],
    ['<p>a</p><p class="x"><br/>&#160;</p>', "<p>a</p>"],
    // Only the run at the end goes; an empty paragraph between texts stays.
    ["<p>a</p><p></p><p>b</p>", "<p>a</p><p></p><p>b</p>"],
    ["<p>a<br></p>", "<p>a<br></p>"],
    ["<p></p>", ""],
    ["<ul><li><p>x</p></li></ul>", "<ul><li><p>x</p></li></ul>"],
  ])("markup %j is copied as %j", (html, copied) => {
    expect(stripTrailingEmptyParagraphs(html)).toBe(copied);
  });
});
