import { noteProjector } from "../docs";
import { afterEach, describe, expect, it } from "vitest";

import { closeDatabase, openDatabase } from "./database";
import { searchMatchExpression } from "./noteSearch";
import { NotesRepository } from "./notesRepository";
import { seedNotes } from "./notesTestSupport";
import { dbHostForFile } from "./testHost";

const { sent, freshFile } = dbHostForFile();
afterEach(() => closeDatabase());

describe("search phrases", () => {
  it.each([
    ["ab", null],
    ['"""', null],
    ["  \t ", null],
    ["a\\b", null],
    ["hello world", '"hello" AND "world"'],
    ["abc de", '"abc de"'],
    ["a b c", '"a b c"'],
    ["ab cd efgh", '"ab cd" AND "efgh"'],
    ['say "hi" now', '"say" AND "hi now"'],
    ["back\\slash", '"back" AND "slash"'],
    // one character each, however many UTF-16 units they take
    ["🙂🙂", null],
    ["🙂🙂🙂", '"🙂🙂🙂"'],
    ["🙂 🙂 🙂 abc", '"🙂 🙂 🙂" AND "abc"'],
    ["日本語", '"日本語"'],
  ])("%j gives %j", (text, expected) => {
    expect(searchMatchExpression(text)).toBe(expected);
  });
});

describe("search", () => {
  it("finds live notes holding every phrase, newest first, case-insensitively", async () => {
    const repo = new NotesRepository(await openDatabase(freshFile()), noteProjector);
    await seedNotes(repo, [
      { id: "old", created_at: 1, text: "Hello there, World" },
      { id: "new", created_at: 2, text: "world says hello" },
      { id: "one", created_at: 3, text: "hello only" },
      { id: "smile", created_at: 4, text: "happy 🙂🙂🙂 day" },
      { id: "gone", created_at: 5, text: "hello world" },
      { id: "meta", created_at: 6, text: "hello world", type: "project_meta" },
    ]);
    await repo.softDelete("gone");
    expect((await repo.search("HELLO world")).map((r) => r.id)).toEqual(["new", "old"]);
    expect((await repo.search("🙂🙂🙂")).map((r) => r.id)).toEqual(["smile"]);
    expect((await repo.search("lo wo")).map((r) => r.id)).toEqual([]);
    sent.length = 0;
    expect(await repo.search("ab")).toEqual([]);
    expect(sent).toEqual([]);
  });
});
