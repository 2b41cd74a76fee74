import * as Y from "yjs";
import { afterEach, describe, expect, it, vi } from "vitest";

import { dataMinVersion, noteProjector } from "../docs";
import { makeDoc, p, tag } from "../docs/testSupport";
import { closeDatabase, openDatabase } from "./database";
import { NotesRepository } from "./notesRepository";
import { noteDoc, seedNotes } from "./notesTestSupport";
import { dbHostForFile } from "./testHost";
import type { DbAdapter } from "./types";

const { sent, freshFile } = dbHostForFile();
afterEach(async () => {
  vi.restoreAllMocks();
  await closeDatabase();
});

const row = (id: string, crdt_doc: Uint8Array, extra: Partial<{ project_id: string | null }> = {}) => ({
  id,
  owner_user_id: "u1",
  project_id: extra.project_id ?? null,
  created_at: 10,
  updated_at: 20,
  crdt_doc,
});

function metaM(bytes: Uint8Array): unknown {
  const doc = new Y.Doc();
  Y.applyUpdate(doc, bytes);
  const m = doc.getMap("meta").get("m");
  doc.destroy();
  return m;
}

async function tagsOf(db: DbAdapter, noteId: string): Promise<string[]> {
  const rows = await db.select<{ tag: string }>("SELECT tag FROM note_tags WHERE note_id = ? ORDER BY tag", [
    noteId,
  ]);
  return rows.map((r) => r.tag);
}

describe("saving and stamping", () => {
  const stampCases: {
    name: string;
    minVersion?: string;
    m?: string | number;
    stamp?: boolean;
    stored: unknown;
  }[] = [
    { name: "no m, stamped", minVersion: dataMinVersion, stored: "0.5.0" },
    { name: "older m, stamped", minVersion: dataMinVersion, m: "0.4.2", stored: "0.5.0" },
    { name: "non-text m, stamped", minVersion: dataMinVersion, m: 7, stored: "0.5.0" },
    { name: "newer m", minVersion: dataMinVersion, m: "1.2.0", stored: "bytes" },
    { name: "equal m written shorter", minVersion: dataMinVersion, m: "0.5", stored: "bytes" },
    { name: "stamp false", minVersion: dataMinVersion, stamp: false, stored: "bytes" },
    { name: "no minimum version", stored: "bytes" },
  ];

  it.each(stampCases)("$name", async ({ minVersion, m, stamp, stored }) => {
    const repo = new NotesRepository(await openDatabase(freshFile()), noteProjector, minVersion);
    const bytes = noteDoc({ text: "x", meta: m === undefined ? {} : { m } });
    await repo.saveContent(row("n", bytes), stamp === undefined ? {} : { stamp });
    const saved = (await repo.getById("n"))!.crdt_doc;
    if (stored === "bytes") expect(saved).toEqual(bytes);
    else expect(metaM(saved)).toBe(stored);
  });

  it("stores the projection and tag rows, keeps sync columns of an existing row", async () => {
    const db = await openDatabase(freshFile());
    const repo = new NotesRepository(db, noteProjector, dataMinVersion);
    const doc = noteDoc({
      text: "Buy milk",
      tags: ["Work", "work", "home"],
      meta: { is_task: true, is_done: true, archived: true, reminder_at: 99, import_id: "imp" },
    });
    await repo.saveContent({ ...row("n", doc), type: "project_meta" }, { markDirty: true });
    const first = (await repo.getByIdIncludingDeleted("n"))!;
    expect(first).toMatchObject({
      type: "project_meta",
      created_at: 10,
      updated_at: 20,
      is_task: 1,
      is_done: 1,
      archived: 1,
      reminder_at: 99,
      import_id: "imp",
      dirty: 1,
      deleted_locally: 0,
    });
    expect(first.plaintext).toContain("Buy milk");
    expect(first.html).toContain("Buy milk");
    expect(first.dirty_at).toEqual(expect.any(Number));
    // tags differing only in case give one row, the first spelling
    expect(await tagsOf(db, "n")).toEqual(["home", "Work"]);

    await repo.recordPulled("n", 5);
    await repo.softDelete("n");
    await repo.saveContent(row("n", noteDoc({ text: "later", tags: ["new"] })));
    expect(await repo.getByIdIncludingDeleted("n")).toMatchObject({
      type: "note",
      deleted_locally: 1,
      dirty: 1,
      dirty_at: first.dirty_at,
      server_clock: 5,
      is_task: 0,
      import_id: null,
    });
    expect(await tagsOf(db, "n")).toEqual(["new"]);
  });

  it("a document that cannot be projected writes nothing", async () => {
    const db = await openDatabase(freshFile());
    const repo = new NotesRepository(db, noteProjector);
    const broken = makeDoc([p(tag("x")), { el: "mention", attrs: { text: "y" } }]);
    const bytes = Y.encodeStateAsUpdate(broken);
    broken.destroy();
    sent.length = 0;
    await expect(repo.saveContent(row("n", bytes))).rejects.toThrow();
    expect(sent).toEqual([]);
    await expect(repo.saveContent(row("n", new Uint8Array([1, 2, 3])))).rejects.toThrow();
    expect(await repo.getByIdIncludingDeleted("n")).toBeUndefined();
  });

  it("saveContentFromDoc stores the live document's state and no dirty mark", async () => {
    const db = await openDatabase(freshFile());
    const repo = new NotesRepository(db, noteProjector, dataMinVersion);
    const doc = makeDoc([p("live text")]);
    await repo.saveContentFromDoc(doc, row("n", new Uint8Array()));
    const saved = (await repo.getById("n"))!;
    expect(saved.crdt_doc).toEqual(Y.encodeStateAsUpdate(doc));
    expect(metaM(saved.crdt_doc)).toBeUndefined();
    expect(saved.dirty).toBe(0);
    doc.destroy();
  });
});

describe("dirty marks", () => {
  it("markClean clears only when dirty_at is unchanged (or was never set)", async () => {
    const repo = new NotesRepository(await openDatabase(freshFile()), noteProjector);
    await seedNotes(repo, [
      { id: "a", created_at: 1 },
      { id: "b", created_at: 2 },
    ]);
    const now = vi.spyOn(Date, "now").mockReturnValue(1000);
    await repo.markDirty("a");
    now.mockReturnValue(2000);
    await repo.markDirty("a");
    await repo.markClean("a", 9, 1000);
    expect(await repo.getSyncState("a")).toEqual({
      note_id: "a",
      server_clock: null,
      dirty: 1,
      dirty_at: 2000,
    });
    // a save without markDirty leaves the mark alone
    await repo.saveContent(row("a", noteDoc({ text: "edit" })));
    expect(await repo.getSyncState("a")).toMatchObject({ dirty: 1, dirty_at: 2000 });
    await repo.markClean("a", 9, 2000);
    expect(await repo.getSyncState("a")).toEqual({ note_id: "a", server_clock: 9, dirty: 0, dirty_at: null });

    await repo.markClean("b", 4, 12345);
    expect(await repo.getSyncState("b")).toEqual({ note_id: "b", server_clock: 4, dirty: 0, dirty_at: null });
    await repo.markDirty("b");
    await repo.recordSynced("b", 5, 1000);
    expect(await repo.getSyncState("b")).toEqual({ note_id: "b", server_clock: 5, dirty: 1, dirty_at: 2000 });
    await repo.recordSynced("b", 6, 2000);
    expect(await repo.getSyncState("b")).toEqual({ note_id: "b", server_clock: 6, dirty: 0, dirty_at: null });
    await repo.markDirty("b");
    await repo.recordPulled("b", 7);
    expect(await repo.getSyncState("b")).toEqual({ note_id: "b", server_clock: 7, dirty: 1, dirty_at: 2000 });
    await repo.clearSyncState("b");
    expect(await repo.getSyncState("b")).toEqual({
      note_id: "b",
      server_clock: null,
      dirty: 0,
      dirty_at: null,
    });
    now.mockReturnValue(3000);
    await repo.touch("b");
    expect((await repo.getById("b"))!.updated_at).toBe(3000);
  });
});

describe("re-projection and deletes", () => {
  it("reproject rebuilds the derived columns; false for a deleted or missing note", async () => {
    const db = await openDatabase(freshFile());
    const repo = new NotesRepository(db, noteProjector);
    await seedNotes(repo, [
      { id: "n", created_at: 1, text: "fresh", tags: ["t1"] },
      { id: "gone", created_at: 2, text: "old" },
    ]);
    const tx = (sql: string, params: (string | number)[]) => db.transaction((t) => t.execute(sql, params));
    await tx("UPDATE notes SET plaintext = 'stale', is_task = 1 WHERE id = ?", ["n"]);
    await tx("DELETE FROM note_tags WHERE note_id = ?", ["n"]);
    await repo.softDelete("gone");
    await tx("UPDATE notes SET plaintext = 'stale' WHERE id = ?", ["gone"]);

    expect(await repo.reproject("n")).toBe(true);
    expect(await repo.getById("n")).toMatchObject({
      plaintext: expect.stringContaining("fresh"),
      is_task: 0,
    });
    expect(await tagsOf(db, "n")).toEqual(["t1"]);
    expect((await repo.search("fresh")).map((r) => r.id)).toEqual(["n"]);
    expect(await repo.reproject("gone")).toBe(false);
    expect(await repo.reproject("missing")).toBe(false);
    expect((await repo.getByIdIncludingDeleted("gone"))!.plaintext).toBe("stale");
  });

  it("a hard delete takes the tag rows and the index entry with it", async () => {
    const db = await openDatabase(freshFile());
    const repo = new NotesRepository(db, noteProjector);
    await seedNotes(repo, [
      { id: "a", created_at: 1, text: "findme", project_id: "p", tags: ["x"] },
      { id: "b", created_at: 2, text: "findme", project_id: "p" },
      { id: "c", created_at: 3, text: "findme" },
    ]);
    await repo.deleteById("c");
    expect((await repo.search("findme")).map((r) => r.id)).toEqual(["b", "a"]);
    await repo.deleteAllInProject("p");
    expect(await repo.search("findme")).toEqual([]);
    expect(await tagsOf(db, "a")).toEqual([]);
    await repo.rebuildFtsIndex();
    expect(await repo.search("findme")).toEqual([]);
  });
});

describe("leaving a project", () => {
  it("moves the notes out and back with every column equal and the index rebuilt", async () => {
    const db = await openDatabase(freshFile());
    const repo = new NotesRepository(db, noteProjector);
    await seedNotes(repo, [
      { id: "p1", created_at: 1, project_id: "P", text: "alpha one", tags: ["Red"] },
      { id: "p2", created_at: 2, project_id: "P", text: "alpha two", meta: { is_task: true } },
      { id: "p3", created_at: 3, project_id: "P", type: "user_profile" },
      { id: "own", created_at: 4, text: "alpha mine" },
    ]);
    await repo.markDirty("p1");
    await repo.recordPulled("p2", 42);
    const before = await db.select("SELECT * FROM notes ORDER BY id");

    expect((await repo.moveToLeaving("P")).sort()).toEqual(["p1", "p2", "p3"]);
    expect((await repo.search("alpha")).map((r) => r.id)).toEqual(["own"]);
    expect(await repo.listIdsInProject("P")).toEqual([]);
    expect((await repo.listLeavingIds("P")).sort()).toEqual(["p1", "p2", "p3"]);
    expect(await tagsOf(db, "p1")).toEqual([]);
    // a second move out of the same ids fails whole: nothing moves
    await seedNotes(repo, [{ id: "p1", created_at: 1, project_id: "P" }]);
    await expect(repo.moveToLeaving("P")).rejects.toThrow();
    expect(await repo.listIdsInProject("P")).toEqual(["p1"]);
    await repo.deleteById("p1");

    expect((await repo.moveBackFromLeaving("P")).sort()).toEqual(["p1", "p2", "p3"]);
    expect(await db.select("SELECT * FROM notes ORDER BY id")).toEqual(before);
    expect(await repo.listLeavingIds("P")).toEqual([]);
    expect(await tagsOf(db, "p1")).toEqual(["Red"]);
    expect((await repo.search("alpha")).map((r) => r.id)).toEqual(["own", "p2", "p1"]);

    await repo.moveToLeaving("P");
    await repo.deleteLeaving("P");
    expect(await repo.listLeavingIds("P")).toEqual([]);
  });
});

describe("binding to a transaction", () => {
  it("withTx gives the repository itself for its own adapter and one on the handle otherwise", async () => {
    const db = await openDatabase(freshFile());
    const repo = new NotesRepository(db, noteProjector, dataMinVersion);
    expect(repo.withTx(db)).toBe(repo);
    await expect(
      db.transaction(async (tx) => {
        const bound = repo.withTx(tx);
        expect(bound.minVersion).toBe(dataMinVersion);
        await bound.saveContent(row("n", noteDoc({ text: "inside" })));
        expect((await bound.getById("n"))?.plaintext).toContain("inside");
        throw new Error("roll back");
      }),
    ).rejects.toThrow("roll back");
    expect(await repo.getById("n")).toBeUndefined();
  });
});
