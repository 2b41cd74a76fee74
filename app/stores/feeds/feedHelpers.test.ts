import { describe, expect, it } from "vitest";

import type { NoteFilter, NoteRow } from "../../db";
import { dateLabel, setDateLocale, startsNewDate } from "../page/dateLabel";
import { feedFilterKey, matchesNoteFilter } from "./feedFilter";
import { chunkPages, flattenPages, makePage, trimWindow } from "./feedPages";
import { noteRow } from "./feedTestSupport";
import { estimateNoteHeight } from "./noteHeight";

const row = noteRow;

describe("feedFilterKey", () => {
  it.each<[string, NoteFilter | null | undefined, string]>([
    ["absent", undefined, "__all__:::::"],
    ["null", null, "__all__:::::"],
    ["empty", {}, "__all__:::::"],
    ["personal", { projectId: null }, "__personal__:::::"],
    ["project", { projectId: "p1" }, "p1:::::"],
    [
      "flags",
      { isTask: true, isDone: false, archived: false, hasReminder: true },
      "__all__:true:false:false:true:",
    ],
    ["tags sorted", { tags: ["work", "Home", "a"] }, "__all__:::::Home,a,work"],
  ])("%s", (_name, filter, key) => {
    expect(feedFilterKey(filter)).toBe(key);
  });

  it("tells the order of the tags apart from nothing else", () => {
    expect(feedFilterKey({ tags: ["b", "a"] })).toBe(feedFilterKey({ tags: ["a", "b"] }));
    expect(feedFilterKey({ projectId: null })).not.toBe(feedFilterKey({}));
  });
});

describe("matchesNoteFilter", () => {
  it.each<[string, Partial<NoteRow>, NoteFilter | undefined, boolean]>([
    ["a note without a filter", {}, undefined, true],
    ["a profile note never", { type: "user_profile" }, undefined, false],
    ["a project's meta note never", { type: "project_meta", project_id: "p1" }, { projectId: "p1" }, false],
    ["personal wants no project", { project_id: "p1" }, { projectId: null }, false],
    ["personal", {}, { projectId: null }, true],
    ["the project", { project_id: "p1" }, { projectId: "p1" }, true],
    ["another project", { project_id: "p2" }, { projectId: "p1" }, false],
    ["no project part matches any", { project_id: "p2" }, {}, true],
    ["done task", { is_task: 1, is_done: 1 }, { isTask: true, isDone: true }, true],
    ["open task in done tasks", { is_task: 1 }, { isTask: true, isDone: true }, false],
    ["not a task", {}, { isTask: false }, true],
    ["archived wanted", { archived: 0 }, { archived: true }, false],
    ["reminder wanted", { reminder_at: 5 }, { hasReminder: true }, true],
    ["reminder missing", {}, { hasReminder: true }, false],
    ["hasReminder false adds nothing", {}, { hasReminder: false }, true],
    ["tags are the database's to check", {}, { tags: ["work"] }, true],
  ])("%s", (_name, fields, filter, expected) => {
    expect(matchesNoteFilter(row(fields), filter)).toBe(expected);
  });
});

describe("estimateNoteHeight", () => {
  it.each<[string, string | null, number, number]>([
    ["no text, 6 attachments", null, 6, 210],
    ["empty text, one attachment", "", 1, 122],
    ["140 characters", "x".repeat(140), 0, 82],
    ["one character", "x", 0, 58],
    ["141 characters and 5 attachments", "x".repeat(141), 5, 34 + 3 * 24 + 88],
  ])("%s", (_name, plaintext, attachments, height) => {
    expect(estimateNoteHeight(row({ plaintext, attachment_count: attachments }))).toBe(height);
  });
});

describe("date labels", () => {
  const noon = (y: number, m: number, d: number) => ({ created_at: Date.UTC(y, m - 1, d, 12) });

  it("follow the locale set last, and a header starts each new day", () => {
    setDateLocale("fi");
    expect(dateLabel(noon(2026, 3, 5))).toBe("05.03.2026");
    setDateLocale("en-US");
    expect(dateLabel(noon(2026, 3, 5))).toBe("03/05/2026");
    const notes = [noon(2026, 3, 5), { created_at: noon(2026, 3, 5).created_at + 1000 }, noon(2026, 3, 6)];
    expect(notes.map((_n, i) => startsNewDate(notes, i))).toEqual([true, false, true]);
  });
});

describe("pages", () => {
  const notes = (n: number, from = 0) => Array.from({ length: n }, (_v, i) => row({ id: `n${from + i}` }));
  const sizes = (pages: { notes: readonly unknown[] }[]) => pages.map((p) => p.notes.length);

  it("trimWindow drops whole pages from one end, never the last one left", () => {
    const pages = chunkPages(notes(230), 50);
    expect(sizes(pages)).toEqual([50, 50, 50, 50, 30]);
    const older = trimWindow(pages, "older");
    expect([sizes(older.pages), older.evicted]).toEqual([[50, 50, 50, 30], 50]);
    const newer = trimWindow(pages, "newer");
    expect([sizes(newer.pages), newer.evicted]).toEqual([[50, 50, 50, 50], 0]);
    expect(sizes(trimWindow([makePage(notes(260))], "older").pages)).toEqual([260]);
    expect(trimWindow(pages, "older", 300).pages).toEqual(pages);
  });

  it("flattenPages keeps each id's first occurrence", () => {
    const flat = flattenPages([makePage(notes(2)), makePage(notes(3, 1))]);
    expect(flat.map((n) => n.id)).toEqual(["n0", "n1", "n2", "n3"]);
  });
});
