// Moving a note between projects against the real host: copies of the attachment files, the undo,
// and the cases that must move nothing.
import { afterEach, describe, expect, it } from "vitest";

import { AttachmentsRepository, closeDatabase } from "../../db";
import { seedNotes } from "../../db/notesTestSupport";
import { dbHostForFile } from "../../db/testHost";
import { storeFixture, type StoreFixture } from "./notesStoreTestSupport";

const host = dbHostForFile();
afterEach(() => closeDatabase());

/** A personal note "n" created at 1000 with attachments whose files hold their index. */
async function noteWithFiles(ids: string[], synced = false): Promise<StoreFixture> {
  const f = await storeFixture(host);
  await seedNotes(f.store.repositories.notes, [{ id: "n", created_at: 1000, text: "moving" }]);
  for (const [i, id] of ids.entries()) {
    const row = { id, note_id: "n", mime_type: "image/png", width: i, height: 2, filename: `f${i}.png` };
    if (synced) await f.store.repositories.attachments.insertSynced(row);
    else await f.store.repositories.attachments.insertPending(row);
    await f.files.write(id, new Uint8Array([i]));
  }
  return f;
}

const live = (f: StoreFixture) => f.store.repositories.notes.listAll();

describe("moving a note", () => {
  it("makes a new note with the old created_at and copied files; undo makes a third back home", async () => {
    const f = await noteWithFiles(["a1", "a2"]);
    await f.store.operations.moveNote({ id: "n", targetProjectId: "p1" });
    const [moved] = await live(f);
    expect(moved).toMatchObject({ project_id: "p1", created_at: 1000, owner_user_id: "u1", dirty: 1 });
    expect(moved!.id).not.toBe("n");
    expect(await f.store.repositories.notes.getByIdIncludingDeleted("n")).toMatchObject({
      deleted_locally: 1,
      dirty: 1,
    });
    const copies = await f.store.repositories.attachments.listByNoteIdUncached(moved!.id);
    expect(
      copies.map(({ width, filename, pending_upload }) => ({ width, filename, pending_upload })),
    ).toEqual([
      { width: 0, filename: "f0.png", pending_upload: 1 },
      { width: 1, filename: "f1.png", pending_upload: 1 },
    ]);
    for (const copy of copies) expect(await f.files.read(copy.id)).toEqual(new Uint8Array([copy.width!]));
    expect(await f.store.repositories.attachments.listByNoteIdUncached("n")).toEqual([]);
    expect(f.changes).toEqual([{ added: [moved!.id], deleted: ["n"] }]);
    expect(f.store.get("toast")).toMatchObject({ message: "Note moved", actionLabel: "Undo", hasUndo: true });

    await f.store.operations.undo();
    const [back] = await live(f);
    expect(back).toMatchObject({ project_id: null, created_at: 1000 });
    expect(new Set(["n", moved!.id, back!.id]).size).toBe(3);
    expect(await f.store.repositories.attachments.listByNoteIdUncached(back!.id)).toHaveLength(2);
    expect(f.files.names()).toHaveLength(6);
  });

  it("fails on a missing attachment file and leaves the note and its files as they were", async () => {
    const f = await noteWithFiles(["a1", "a2"]);
    await f.files.remove("a2");
    const before = [await f.store.repositories.notes.getById("n"), f.files.names()];
    await expect(f.store.operations.moveNote({ id: "n", targetProjectId: "p1" })).rejects.toThrow();
    expect([await f.store.repositories.notes.getById("n"), f.files.names()]).toEqual(before);
    expect(await f.store.repositories.notes.listAllIds()).toEqual(["n"]);
    expect(await f.store.repositories.attachments.listByNoteIdUncached("n")).toHaveLength(2);
    expect([f.changes, f.store.get("toast"), f.store.get("undoStack")]).toEqual([[], null, []]);
  });

  it.each([
    ["marked before the move", false],
    ["marked through another repository after the store had read the list", true],
  ])("waits for an attachment still downloading, %s", async (_case, primeCache) => {
    const f = await noteWithFiles(["a1"], true);
    if (primeCache) await f.store.repositories.attachments.listByNoteId("n");
    await new AttachmentsRepository(f.db).markAllPendingDownload();
    await f.store.operations.moveNote({ id: "n", targetProjectId: "p1" });
    expect(f.store.get("toast")).toMatchObject({
      message: "Can't move yet — attachments are still downloading.",
      hasUndo: false,
    });
    expect(await f.store.repositories.notes.listAllIds()).toEqual(["n"]);
    expect([f.changes, f.files.names()]).toEqual([[], ["a1"]]);
  });

  it.each([
    ["to its own project", "n", null],
    ["of a missing note", "gone", "p1"],
  ])("does nothing %s", async (_case, id, target) => {
    const f = await noteWithFiles(["a1"]);
    await f.store.operations.moveNote({ id, targetProjectId: target });
    expect(await f.store.repositories.notes.listAllIds()).toEqual(["n"]);
    expect([f.changes, f.store.get("toast"), f.files.names()]).toEqual([[], null, ["a1"]]);
  });
});
