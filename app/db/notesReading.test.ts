import { noteProjector } from "../docs";
import { afterEach, describe, expect, it } from "vitest";

import { closeDatabase, openDatabase } from "./database";
import { NotesRepository } from "./notesRepository";
import type { NoteFilter } from "./noteFilter";
import { seedNotes, type NoteSpec } from "./notesTestSupport";
import { dbHostForFile } from "./testHost";

const { sent, freshFile } = dbHostForFile();
afterEach(() => closeDatabase());

async function repoWith(specs: NoteSpec[], file = freshFile()): Promise<NotesRepository> {
  const repo = new NotesRepository(await openDatabase(file), noteProjector);
  await seedNotes(repo, specs);
  sent.length = 0;
  return repo;
}

// One database for a whole table of cases: seeded on first use, reopened after.
function sharedFixture(specs: NoteSpec[]): () => Promise<NotesRepository> {
  let file: string | undefined;
  return async () => {
    if (file) return new NotesRepository(await openDatabase(file), noteProjector);
    file = freshFile();
    return repoWith(specs, file);
  };
}

const ids = (rows: { id: string }[]) => rows.map((r) => r.id);
const selects = () => sent.filter((s) => s.cmd === "plugin:sql|select");

describe("keyset paging", () => {
  it("pages notes of equal created_at by id, neither skipping nor repeating", async () => {
    const repo = await repoWith([
      { id: "a", created_at: 100 },
      { id: "c", created_at: 100 },
      { id: "b", created_at: 100 },
      { id: "old", created_at: 50 },
    ]);
    const first = await repo.listPage(null, "older", 2);
    expect(ids(first)).toEqual(["c", "b"]);
    expect(ids(await repo.listPage(first[1]!, "older", 2))).toEqual(["a", "old"]);
    expect(ids(await repo.listPage(null, "newer", 2))).toEqual(["old", "a"]);
    expect(ids(await repo.listPage({ created_at: 100, id: "a" }, "newer", 5))).toEqual(["b", "c"]);
    expect(await repo.countBefore({ created_at: 50, id: "old" })).toBe(0);
    expect(await repo.countBefore({ created_at: 100, id: "c" })).toBe(3);
  });

  it("listAround gives the window oldest first, or nothing for a note outside the filter", async () => {
    const repo = await repoWith([
      ...[1, 2, 3, 4, 5].map((n) => ({ id: `n${n}`, created_at: n * 10 })),
      { id: "arch", created_at: 35, meta: { archived: true } },
      { id: "gone", created_at: 36 },
      { id: "prof", created_at: 37, type: "user_profile" as const },
    ]);
    await repo.softDelete("gone");
    expect(ids(await repo.listAround("n3", 1, 5, { archived: false }))).toEqual(["n2", "n3", "n4", "n5"]);
    expect(ids(await repo.listAround("n3", 5, 0))).toEqual(["n1", "n2", "n3"]);
    for (const id of ["arch", "gone", "prof", "missing"]) {
      expect(await repo.listAround(id, 5, 5, { archived: false })).toEqual([]);
    }
    // a feed's rows are the whole row without its document, which a whole row has as bytes
    const { crdt_doc: document, ...feedRow } = (await repo.getById("n1"))!;
    expect(document).toBeInstanceOf(Uint8Array);
    expect((await repo.listAround("n1", 0, 0))[0]).toStrictEqual(feedRow);
    expect((await repo.listPage({ created_at: 11, id: "n1" }, "older", 1))[0]).toStrictEqual(feedRow);
    const [newest] = (await repo.newestPage(1, { archived: false })).rows;
    expect(Object.keys(newest!)).toEqual(Object.keys(feedRow));
  });
});

describe("filters", () => {
  const fixture: NoteSpec[] = [
    { id: "personal", created_at: 1, tags: ["work", "Urgent"] },
    { id: "project", created_at: 2, project_id: "p1", tags: ["work", "urgent"] },
    { id: "task", created_at: 3, meta: { is_task: true, reminder_at: 500 }, tags: ["work"] },
    { id: "done", created_at: 4, meta: { is_task: true, is_done: true }, project_id: "p1" },
    { id: "archived", created_at: 5, meta: { archived: true, is_task: true } },
    { id: "meta", created_at: 6, type: "project_meta", project_id: "p1" },
    // Unicode letters are not folded by the tag column: these are two different tags
    { id: "cafe", created_at: 7, tags: ["ÉCOLE"] },
  ];

  const cases: [string, NoteFilter | undefined, string[]][] = [
    ["no filter", undefined, ["personal", "project", "task", "done", "archived", "cafe"]],
    ["personal notes", { projectId: null }, ["personal", "task", "archived", "cafe"]],
    ["one project", { projectId: "p1" }, ["project", "done"]],
    ["tasks", { isTask: true }, ["task", "done", "archived"]],
    ["not tasks", { isTask: false }, ["personal", "project", "cafe"]],
    ["open tasks", { isTask: true, isDone: false }, ["task", "archived"]],
    ["active", { archived: false }, ["personal", "project", "task", "done", "cafe"]],
    ["archived", { archived: true }, ["archived"]],
    ["with reminder", { hasReminder: true }, ["task"]],
    [
      "hasReminder false adds nothing",
      { hasReminder: false },
      ["personal", "project", "task", "done", "archived", "cafe"],
    ],
    ["two tags in other case, personal", { projectId: null, tags: ["WORK", "urgent"] }, ["personal"]],
    ["one tag in two cases", { tags: ["work", "WORK"] }, ["personal", "project", "task"]],
    ["empty tag list", { tags: [] }, ["personal", "project", "task", "done", "archived", "cafe"]],
    ["Unicode case is kept apart", { tags: ["école"] }, []],
    ["Unicode tag as stored", { tags: ["ÉCOLE", "École".toUpperCase()] }, ["cafe"]],
  ];

  const filterRepo = sharedFixture(fixture);

  it.each(cases)("%s: lists, counts and matchingIds agree", async (_name, filter, expected) => {
    const repo = await filterRepo();
    const page = await repo.listPage(null, "newer", 100, filter);
    expect(ids(page)).toEqual(expected);
    expect(await repo.countAll(filter)).toBe(expected.length);
    // The newest two with the count, in one statement; each row as the other reads give it.
    const newest = await repo.newestPage(2, filter);
    expect({ ids: ids(newest.rows), total: newest.total }).toEqual({
      ids: [...expected].reverse().slice(0, 2),
      total: expected.length,
    });
    for (const row of newest.rows) expect(row).toEqual(page.find((p) => p.id === row.id));
    const all = fixture.map((f) => f.id);
    expect([...(await repo.matchingIds(all, filter))].sort()).toEqual([...expected].sort());
  });

  it("task lists use only the project, archive and tag fields of the filter", async () => {
    const repo = await filterRepo();
    const wide: NoteFilter = { isTask: false, isDone: true, hasReminder: true };
    expect(ids(await repo.listTasks(false, wide)).sort()).toEqual(["archived", "task"]);
    expect(await repo.countTasks(false, { archived: false, tags: ["WORK"] })).toBe(1);
    expect(ids(await repo.listTasks(true, { projectId: "p1" }))).toEqual(["done"]);
    expect(await repo.countTasks(true, { projectId: null })).toBe(0);
  });

  it("matchingIds of no ids sends nothing", async () => {
    const repo = await repoWith([]);
    expect(await repo.matchingIds([])).toEqual(new Set());
    expect(sent).toEqual([]);
  });
});

describe("query plans", () => {
  async function planOf(repo: NotesRepository, run: () => Promise<unknown>): Promise<string> {
    sent.length = 0;
    await run();
    const last = selects().at(-1)!;
    const rows = await repo.db.select<{ detail: string }>(
      `EXPLAIN QUERY PLAN ${last.args.query as string}`,
      last.args.values as never,
    );
    return rows.map((r) => r.detail).join("\n");
  }

  type Read = (r: NotesRepository) => Promise<unknown>;
  const planRepo = sharedFixture([{ id: "n", created_at: 1 }]);
  const reads: { name: string; index: string; run: Read }[] = [
    {
      name: "feed page of active notes",
      index: "notes_created_at_active",
      run: (r) => r.listPage(null, "older", 50, { archived: false }),
    },
    {
      name: "next page of active notes",
      index: "notes_created_at_active",
      run: (r) => r.listPage({ created_at: 5, id: "x" }, "older", 50, { archived: false }),
    },
    {
      name: "project page",
      index: "notes_project_active",
      run: (r) => r.listPage(null, "older", 50, { projectId: "p1", archived: false }),
    },
    { name: "page of all notes", index: "notes_created_at", run: (r) => r.listPage(null, "newer", 50) },
    {
      name: "newest page of active notes with its count",
      index: "notes_created_at_active",
      run: (r) => r.newestPage(50, { archived: false }),
    },
    { name: "due reminders", index: "notes_reminder_at", run: (r) => r.listDueReminders(1000) },
    { name: "dirty notes", index: "notes_dirty", run: (r) => r.getDirty() },
    { name: "personal profile", index: "notes_user_profile", run: (r) => r.getProfileNote("u1", null) },
    { name: "project profiles", index: "notes_project_profiles", run: (r) => r.listProjectProfiles("p1") },
    { name: "all notes by update", index: "notes_listing", run: (r) => r.listAll() },
    {
      name: "count of active notes",
      index: "notes_listing_active",
      run: (r) => r.countAll({ archived: false }),
    },
    {
      name: "open tasks",
      index: "notes_listing_active",
      run: (r) => r.listTasks(false, { archived: false }),
    },
    { name: "tag filter", index: "idx_note_tags_tag", run: (r) => r.countAll({ tags: ["work"] }) },
    { name: "import id", index: "notes_import_id", run: (r) => r.findIdByIdOrImportId("imp") },
  ];

  it.each(reads)("$name uses $index", async ({ run, index }) => {
    const repo = await planRepo();
    const plan = await planOf(repo, () => run(repo));
    expect(plan).toMatch(new RegExp(`USING (COVERING )?INDEX ${index}\\b`));
    expect(plan).not.toMatch(/USE TEMP B-TREE FOR ORDER BY/);
  });
});

describe("look-ups", () => {
  it("a soft-deleted note is seen only by the reads that include deleted rows", async () => {
    const repo = await repoWith([{ id: "d", created_at: 1, project_id: "p1" }]);
    await repo.recordPulled("d", 7);
    await repo.markDirty("d");
    await repo.softDelete("d");
    expect(await repo.getById("d")).toBeUndefined();
    expect(await repo.listAll()).toEqual([]);
    expect(await repo.listAllIds()).toEqual([]);
    expect(await repo.countAll()).toBe(0);
    expect(await repo.findIdByIdOrImportId("d")).toBeUndefined();
    expect((await repo.getByIdIncludingDeleted("d"))?.deleted_locally).toBe(1);
    expect(await repo.listIdsInProject("p1")).toEqual(["d"]);
    expect((await repo.getDirty()).map((r) => [r.note_id, r.server_clock])).toEqual([["d", 7]]);
    expect(await repo.getAllClocks()).toEqual(new Map([["d", 7]]));
    expect(await repo.getSyncState("d")).toMatchObject({ note_id: "d", server_clock: 7, dirty: 1 });
  });

  it("feed rows by ids come in the order asked, without documents, the missing and deleted left out", async () => {
    const many = Array.from({ length: 503 }, (_v, i) => ({
      id: `n${String(i).padStart(3, "0")}`,
      created_at: i,
    }));
    const repo = await repoWith([
      ...many,
      { id: "me", created_at: 600, type: "user_profile", owner_user_id: "u1" },
    ]);
    await repo.softDelete("n001");
    sent.length = 0;
    const asked = ["me", "gone", ...many.map((n) => n.id).reverse(), "n502"];
    const rows = await repo.feedRowsByIds(asked);
    expect(ids(rows)).toEqual(asked.filter((id) => id !== "gone" && id !== "n001"));
    expect(selects()).toHaveLength(2);
    const { crdt_doc: _doc, ...whole } = (await repo.getById("n002"))!;
    expect(rows.find((r) => r.id === "n002")).toEqual(whole);
    expect(await repo.feedRowsByIds([])).toEqual([]);
  });

  it("finds by id or import id, profiles by owner and project, reminders in time order", async () => {
    const repo = await repoWith([
      { id: "n1", created_at: 1, meta: { import_id: "imp-1", reminder_at: 300 } },
      { id: "n2", created_at: 2, meta: { reminder_at: 100 }, text: "call" },
      { id: "n3", created_at: 3, meta: { reminder_at: 200 } },
      { id: "me", created_at: 4, type: "user_profile", owner_user_id: "u1" },
      { id: "me-p", created_at: 5, type: "user_profile", owner_user_id: "u1", project_id: "p1" },
      { id: "you-p", created_at: 6, type: "user_profile", owner_user_id: "u2", project_id: "p1" },
    ]);
    expect(await repo.findIdByIdOrImportId("imp-1")).toBe("n1");
    expect(await repo.findIdByIdOrImportId("n2")).toBe("n2");
    expect((await repo.getProfileNote("u1", null))?.id).toBe("me");
    expect((await repo.getProfileNote("u1", ""))?.id).toBe("me");
    expect((await repo.getProfileNote("u1", "p1"))?.id).toBe("me-p");
    expect(ids(await repo.listProjectProfiles("p1")).sort()).toEqual(["me-p", "you-p"]);
    expect(ids(await repo.listDueReminders(200))).toEqual(["n2", "n3"]);
    expect(await repo.listScheduledReminders()).toEqual([
      { id: "n2", reminder_at: 100, plaintext: "call" },
      { id: "n3", reminder_at: 200, plaintext: "" },
      { id: "n1", reminder_at: 300, plaintext: "" },
    ]);
    expect((await repo.getById("me"))?.type).toBe("user_profile");
  });
});
