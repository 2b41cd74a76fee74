// The notes store against the real host: its edits, undo and toasts, reminders and archiving, and
// the search, over real SQLite files and attachment files written through the host.
import { afterEach, describe, expect, it, vi } from "vitest";
import * as Y from "yjs";

import { closeDatabase, NotesRepository } from "../../db";
import { noteDoc, seedNotes, type NoteSpec } from "../../db/notesTestSupport";
import { dbHostForFile } from "../../db/testHost";
import { patchNoteMeta, readNoteMeta, noteProjector } from "../../docs";
import { el, makeUpdate, p } from "../../docs/testSupport";
import { undoStackLimit } from "./notesStore";
import { storeFixture, type StoreFixture } from "./notesStoreTestSupport";

const host = dbHostForFile();
afterEach(async () => {
  vi.useRealTimers();
  await closeDatabase();
});

async function withNotes(specs: NoteSpec[]): Promise<StoreFixture> {
  const f = await storeFixture(host);
  await seedNotes(f.store.repositories.notes, specs);
  return f;
}

const row = (f: StoreFixture, id: string) => f.store.repositories.notes.getByIdIncludingDeleted(id);

describe("edits of one note", () => {
  it("keeps both of two operations started in one tick", async () => {
    const f = await withNotes([{ id: "a", created_at: 1000, text: "hello" }]);
    const { toggleTask, setReminder } = f.store.operations;
    await Promise.all([toggleTask({ id: "a", isTask: true }), setReminder({ id: "a", reminderAt: 5000 })]);
    expect(await row(f, "a")).toMatchObject({ is_task: 1, reminder_at: 5000, dirty: 1 });
    expect(readNoteMeta((await row(f, "a"))!.crdt_doc)).toMatchObject({ isTask: true, reminderAt: 5000 });
    expect(f.changes).toEqual([{ updated: ["a"] }, { updated: ["a"] }]);
  });

  it("merges the editor's state into a change another repository stored meanwhile", async () => {
    const f = await withNotes([{ id: "a", created_at: 1000, text: "first" }]);
    // The editor starts from the stored document ...
    const editor = new Y.Doc();
    Y.applyUpdate(editor, (await row(f, "a"))!.crdt_doc);
    // ... while the sync engine merges a reminder in through its own repository ...
    const sync = new NotesRepository(f.db, noteProjector);
    const stored = (await sync.getById("a"))!;
    await sync.saveContent({ ...stored, crdt_doc: patchNoteMeta(stored.crdt_doc, { reminderAt: 7000 }) });
    // ... and the user adds a line.
    const line = new Y.XmlElement("paragraph");
    line.insert(0, [new Y.XmlText("second")]);
    editor.getXmlFragment("content").push([line]);

    await f.store.operations.updateNote({ id: "a", crdt_doc: Y.encodeStateAsUpdate(editor) });
    editor.destroy();
    expect(await row(f, "a")).toMatchObject({ reminder_at: 7000, plaintext: "first\nsecond", dirty: 1 });
    expect(f.changes).toEqual([{ updated: ["a"] }]);
  });

  it.each([
    ["updateNote", (f: StoreFixture) => f.store.operations.updateNote({ id: "x", crdt_doc: noteDoc({}) })],
    ["toggleDone", (f: StoreFixture) => f.store.operations.toggleDone({ id: "x", isDone: true })],
    ["bumpToToday", (f: StoreFixture) => f.store.operations.bumpToToday("x")],
    ["clearReminder", (f: StoreFixture) => f.store.operations.clearReminder("x")],
  ])("%s of a deleted note fails with Note not found", async (_name, run) => {
    const f = await withNotes([{ id: "x", created_at: 1 }]);
    await f.store.operations.deleteNote("x");
    await expect(run(f)).rejects.toThrow("Note not found");
    expect(f.changes).toEqual([{ deleted: ["x"] }]);
  });
});

describe("undo and toasts", () => {
  it("archiving to the current value writes nothing and shows nothing", async () => {
    const f = await withNotes([{ id: "a", created_at: 1000 }]);
    await f.store.operations.toggleArchived({ id: "a", archived: false });
    expect(await row(f, "a")).toMatchObject({ archived: 0, dirty: 0, updated_at: 1000 });
    expect([f.changes, f.store.get("toast"), f.store.get("undoStack")]).toEqual([[], null, []]);
  });

  it("undo of an archive restores the flag after an edit, and does nothing after a delete", async () => {
    const f = await withNotes([
      { id: "a", created_at: 1000 },
      { id: "b", created_at: 2000 },
    ]);
    const ops = f.store.operations;
    await ops.toggleArchived({ id: "a", archived: true });
    expect(f.store.get("toast")).toMatchObject({
      message: "Note archived",
      actionLabel: "Undo",
      hasUndo: true,
    });
    expect(f.store.get("undoStack").map((e) => e.description)).toEqual(["Archive note"]);
    await ops.toggleTask({ id: "a", isTask: true });
    await ops.undo();
    expect(await row(f, "a")).toMatchObject({ archived: 0, is_task: 1 });
    expect(f.store.get("toast")).toBeNull();

    await ops.toggleArchived({ id: "b", archived: true });
    await ops.deleteNote("b");
    f.changes.length = 0;
    await ops.undo();
    expect(await row(f, "b")).toMatchObject({ archived: 1, deleted_locally: 1 });
    expect([f.changes, f.store.get("undoStack")]).toEqual([[], []]);
  });

  it("keeps the newest entries, and undo of an empty stack does nothing", async () => {
    const f = await storeFixture(host);
    await f.store.operations.undo();
    for (let i = 0; i <= undoStackLimit; i++) {
      f.store.operations.pushUndo({ description: `e${i}`, execute: async () => {} });
    }
    const stack = f.store.get("undoStack").map((e) => e.description);
    expect([stack.length, stack[0], stack.at(-1)]).toEqual([20, "e1", "e20"]);
  });

  it("logs a failed undo and does not put the entry back", async () => {
    const f = await storeFixture(host);
    const error = vi.spyOn((await import("../../host/logger")).logger, "error");
    f.store.operations.pushUndo({ description: "Broken", execute: () => Promise.reject(new Error("boom")) });
    await f.store.operations.undo();
    expect(error).toHaveBeenCalledWith("undo failed (Broken): boom");
    expect(f.store.get("undoStack")).toEqual([]);
    error.mockRestore();
  });

  it("a late dismissal of an older toast leaves the newer one", async () => {
    const f = await storeFixture(host);
    f.store.operations.showToast({ message: "first", durationMs: 5 });
    const first = f.store.get("toast")!;
    expect(first).toEqual({ id: first.id, message: "first", hasUndo: false, durationMs: 5 });
    f.store.operations.showToast({ message: "second", accent: true });
    f.store.operations.dismissToast(first.id);
    expect(f.store.get("toast")).toMatchObject({ message: "second", accent: true });
    f.store.operations.dismissToast(f.store.get("toast")!.id);
    expect(f.store.get("toast")).toBeNull();
  });

  it("a bump of a note without timestamp, and its undo, leave no timestamp", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(50_000);
    const f = await withNotes([{ id: "a", created_at: 1000 }]);
    await f.store.operations.bumpToToday("a");
    expect(await row(f, "a")).toMatchObject({ created_at: 50_000, updated_at: 50_000 });
    expect(readNoteMeta((await row(f, "a"))!.crdt_doc).timestamp).toBe(50_000);
    expect(f.store.get("toast")).toMatchObject({ message: "Bumped to today", hasUndo: true });

    vi.setSystemTime(60_000);
    await f.store.operations.undo();
    expect(await row(f, "a")).toMatchObject({ created_at: 1000, updated_at: 60_000 });
    expect(readNoteMeta((await row(f, "a"))!.crdt_doc).timestamp).toBeNull();
    expect(f.changes).toEqual([
      { added: ["a"], deleted: ["a"] },
      { added: ["a"], deleted: ["a"] },
    ]);
  });
});

describe("reminders, archiving, creating and deleting", () => {
  it("fires a reminder due exactly now with its title and moves the note to the newest end", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(100_000);
    const f = await withNotes([
      { id: "due", created_at: 1000, text: "Call the bank", meta: { reminder_at: 100_000 } },
      { id: "later", created_at: 2000, text: "later", meta: { reminder_at: 100_001 } },
    ]);
    expect(await f.store.operations.fireDueReminders()).toEqual([{ id: "due", title: "Call the bank" }]);
    expect(await row(f, "due")).toMatchObject({ reminder_at: null, created_at: 100_000, dirty: 1 });
    expect(await row(f, "later")).toMatchObject({ reminder_at: 100_001 });
    expect(f.changes).toEqual([{ added: ["due"], deleted: ["due"] }]);

    expect(await f.store.operations.fireDueReminders()).toEqual([]);
    expect(f.changes).toHaveLength(1);
  });

  it("archives the done tasks of the filter, and with none gives [] and no event", async () => {
    const task = { is_task: true, is_done: true };
    const f = await withNotes([
      { id: "t1", created_at: 1, meta: task },
      { id: "t2", created_at: 2, meta: task, project_id: "p1" },
      { id: "open", created_at: 3, meta: { is_task: true } },
    ]);
    expect(await f.store.operations.archiveCompleted({ projectId: "p2" })).toEqual([]);
    expect(f.changes).toEqual([]);
    expect((await f.store.operations.archiveCompleted({ projectId: null })).sort()).toEqual(["t1"]);
    expect((await f.store.operations.archiveCompleted()).sort()).toEqual(["t2"]);
    expect(await row(f, "open")).toMatchObject({ archived: 0 });
    expect(f.changes).toEqual([{ updated: ["t1"] }, { updated: ["t2"] }]);
    expect(f.store.get("toast")).toBeNull();
  });

  it("creates a note with its attachments as pending uploads", async () => {
    const f = await storeFixture(host);
    const id = await f.store.operations.createNote({
      crdt_doc: noteDoc({ text: "with a picture" }),
      projectId: "p1",
      createdAt: 1234,
      attachments: [{ data: new Uint8Array([1, 2, 3]), mimeType: "image/png", width: 4, height: 5 }],
    });
    expect(await row(f, id)).toMatchObject({
      project_id: "p1",
      owner_user_id: "u1",
      created_at: 1234,
      dirty: 1,
    });
    expect(readNoteMeta((await row(f, id))!.crdt_doc).timestamp).toBe(1234);
    const [attachment] = await f.store.repositories.attachments.listByNoteIdUncached(id);
    expect(attachment).toMatchObject({
      mime_type: "image/png",
      width: 4,
      height: 5,
      filename: null,
      pending_upload: 1,
    });
    expect(await f.files.read(attachment!.id)).toEqual(new Uint8Array([1, 2, 3]));
    expect(f.changes).toEqual([{ added: [id] }]);
  });

  it("a create whose transaction fails leaves no file and no note", async () => {
    const f = await storeFixture(host);
    // A tag without its tag name cannot be projected: the save fails inside the transaction.
    const broken = makeUpdate([p(el("mention", { text: "x", indicator: "#" }))]);
    const attachments = [{ data: new Uint8Array([9]), mimeType: "image/png" }];
    await expect(f.store.operations.createNote({ crdt_doc: broken, attachments })).rejects.toThrow(
      "missing tag attribute",
    );
    expect(f.files.names()).toEqual([]);
    expect(await f.store.repositories.notes.listAllIds()).toEqual([]);
    expect(f.changes).toEqual([]);
  });

  it("create without an account fails with Not logged in", async () => {
    const f = await storeFixture(host, { account: "none" });
    await expect(f.store.operations.createNote({ crdt_doc: noteDoc({}) })).rejects.toThrow("Not logged in");
  });

  it("deleting marks the note and its attachments, and a local notebook then removes the files", async () => {
    const f = await storeFixture(host);
    f.store.operations.setLocalOnly(true);
    const id = await f.store.operations.createNote({
      crdt_doc: noteDoc({ text: "bye" }),
      attachments: [{ data: new Uint8Array([1]), mimeType: "image/png" }],
    });
    await f.store.operations.deleteNote(id);
    expect(await row(f, id)).toMatchObject({ deleted_locally: 1, dirty: 1 });
    await vi.waitFor(async () => {
      expect(f.files.names()).toEqual([]);
      expect(await f.store.repositories.attachments.listPendingDeletion()).toEqual([]);
    });
  });
});

describe("search", () => {
  const selects = () =>
    host.sent.filter((s) => s.cmd.includes("select") && String(s.args.query).includes("MATCH")).length;

  /** Sets each query in turn, at once, and waits for the searches they started. */
  async function searched(f: StoreFixture, ...queries: string[]): Promise<void> {
    const runs: Promise<unknown>[] = [];
    const stop = f.store.onExecution("fetchNotes", (handle) => void runs.push(handle.promise));
    for (const q of queries) f.store.operations.setSearchQuery(q);
    stop();
    await Promise.all(runs);
  }

  it.each([
    ["ab", 0],
    ["a b", 0],
    ["a b c", 1],
  ])("%j runs %i queries", async (query, queries) => {
    const f = await withNotes([{ id: "a", created_at: 1, text: "a b c" }]);
    await searched(f, query);
    expect(selects()).toBe(queries);
    expect(f.store.get("notes").map((n) => n.id)).toEqual(queries ? ["a"] : []);
  });

  it("three quick queries end with the last one's results", async () => {
    const f = await withNotes([
      { id: "apple", created_at: 1, text: "apple pie" },
      { id: "berry", created_at: 2, text: "berry tart" },
    ]);
    await searched(f, "apple", "app", "berry");
    expect(f.store.get("searchQuery")).toBe("berry");
    expect(f.store.get("notes").map((n) => n.id)).toEqual(["berry"]);
  });

  it("a word many notes hold: every id, full rows a page at a time, and a change re-reads as many as were read", async () => {
    const specs = Array.from({ length: 120 }, (_, i) => ({
      id: `m${String(i).padStart(3, "0")}`,
      created_at: i + 1,
      text: `meeting ${i}`,
    }));
    const f = await withNotes(specs);
    const newest = specs.map((spec) => spec.id).reverse();
    const shown = () => f.store.get("notes").map((n) => n.id);
    await searched(f, "meeting");
    expect(f.store.get("searchResultIds")).toEqual(newest);
    expect(shown()).toEqual(newest.slice(0, 50));
    await f.store.operations.loadMoreSearchResults().promise;
    expect(shown()).toEqual(newest.slice(0, 100));
    await f.store.operations.deleteNote(newest[0]!);
    await vi.waitFor(() => expect(shown()).toEqual(newest.slice(1, 101)));
    await f.store.operations.loadMoreSearchResults().promise;
    await f.store.operations.loadMoreSearchResults().promise;
    expect(shown()).toEqual(newest.slice(1));
    // A new search starts again at its first page.
    await searched(f, "meeting 1");
    const holding = newest.slice(1).filter((id) => `meeting ${Number(id.slice(1))}`.includes("meeting 1"));
    expect(shown()).toEqual(holding.slice(0, 50));
  });

  it("follows a change while a search is shown", async () => {
    const f = await withNotes([{ id: "a", created_at: 1, text: "apple" }]);
    await searched(f, "apple");
    expect(f.store.get("notes")).toHaveLength(1);
    await f.store.operations.deleteNote("a");
    await vi.waitFor(() => expect(f.store.get("notes")).toEqual([]));
  });
});
