import { noteProjector } from "../docs";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { closeDatabase, openDatabase } from "./database";
import { NotesRepository } from "./notesRepository";
import { seedNotes, type NoteSpec } from "./notesTestSupport";
import { TagsRepository } from "./tagsRepository";
import { dbHostForFile } from "./testHost";

const { freshFile } = dbHostForFile();
const fixture: NoteSpec[] = [
  { id: "n1", created_at: 1, tags: ["abc", "zed"] },
  { id: "n2", created_at: 2, tags: ["abc"], meta: { archived: true } },
  { id: "n3", created_at: 3, tags: ["ABC"], type: "project_meta", project_id: "p1" },
  { id: "n4", created_at: 4, tags: ["ABX"] },
  { id: "n5", created_at: 5, tags: ["abd"] },
  { id: "n6", created_at: 6, tags: ["abd"] },
  { id: "n7", created_at: 7, tags: ["abd", "zed"] },
  { id: "gone", created_at: 8, tags: ["abd", "abx", "zed", "deleted"] },
];

let tags: TagsRepository;
beforeAll(async () => {
  const db = await openDatabase(freshFile());
  const notes = new NotesRepository(db, noteProjector);
  await seedNotes(notes, fixture);
  await notes.softDelete("gone");
  tags = new TagsRepository(db);
});
afterAll(() => closeDatabase());

describe("TagsRepository.list", () => {
  it.each([
    {
      prefix: "ab",
      limit: 8,
      want: [
        ["abc", 3],
        ["abd", 3],
        ["abx", 1],
      ],
    },
    {
      prefix: "AB",
      limit: 2,
      want: [
        ["abc", 3],
        ["abd", 3],
      ],
    },
    { prefix: "a_c", limit: 8, want: [["abc", 3]] },
    { prefix: "%x", limit: 8, want: [["abx", 1]] },
    {
      prefix: "",
      limit: 8,
      want: [
        ["abc", 3],
        ["abd", 3],
        ["zed", 2],
        ["abx", 1],
      ],
    },
    {
      prefix: undefined,
      limit: 3,
      want: [
        ["abc", 3],
        ["abd", 3],
        ["zed", 2],
      ],
    },
    { prefix: "deleted", limit: 8, want: [] },
  ])("prefix $prefix, limit $limit", async ({ prefix, limit, want }) => {
    const rows = await tags.list({ prefix, limit });
    // Case variants form one entry, spelled as one of its rows.
    expect(rows.map((r) => [r.tag.toLowerCase(), r.count])).toEqual(want);
  });

  it("listForNote gives the note's tags in order", async () => {
    expect(await tags.listForNote("n1")).toEqual(["abc", "zed"]);
  });
});
