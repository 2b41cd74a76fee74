import { afterEach, describe, expect, it } from "vitest";

import { AttachmentReevalRepository, reevaluatePendingAttachments } from "./attachmentReeval";
import { AttachmentsRepository } from "./attachmentsRepository";
import { closeDatabase, openDatabase } from "./database";
import { dbHostForFile } from "./testHost";
import type { DbAdapter } from "./types";

const { sent, freshFile } = dbHostForFile();
afterEach(() => closeDatabase());

async function openRepo(): Promise<AttachmentsRepository> {
  const repo = new AttachmentsRepository(await openDatabase(freshFile()));
  sent.length = 0;
  return repo;
}

const isStatement = (s: { cmd: string }) =>
  s.cmd === "plugin:sql|select" ||
  s.cmd === "plugin:sql|execute" ||
  s.cmd === "sql_transaction_select" ||
  s.cmd === "sql_transaction_execute";
const listSelects = () =>
  sent.filter(
    (s) => isStatement(s) && String(s.args.query).startsWith("SELECT * FROM attachments WHERE note_id"),
  );
const image = (id: string, noteId: string) => ({
  id,
  note_id: noteId,
  mime_type: "image/png",
  width: 4,
  height: 3,
  filename: `${id}.png`,
});
const ids = (rows: { id: string }[]) => rows.map((r) => r.id).sort();

describe("list cache", () => {
  it("serves a repeated read from the cache, the same array, an empty one too", async () => {
    const repo = await openRepo();
    await repo.insertPending(image("a1", "A"));
    const first = await repo.listByNoteId("A");
    const empty = await repo.listByNoteId("B");
    expect(ids(first)).toEqual(["a1"]);
    expect(empty).toEqual([]);
    expect(await repo.listByNoteId("A")).toBe(first);
    expect(await repo.listByNoteId("B")).toBe(empty);
    expect(listSelects()).toHaveLength(2);
  });

  it("holds 500 notes: the 501st evicts the note stored first, even one just read again", async () => {
    const repo = await openRepo();
    const notes = Array.from({ length: 501 }, (_, i) => `n${i}`);
    for (const n of notes.slice(0, 500)) await repo.listByNoteId(n);
    await repo.listByNoteId("n0");
    expect(listSelects()).toHaveLength(500);
    await repo.listByNoteId("n500");
    await repo.listByNoteId("n1");
    expect(listSelects()).toHaveLength(501);
    await repo.listByNoteId("n0");
    expect(listSelects()).toHaveLength(502);
  });

  it("each write drops what it changed; insertPendingDownload of a known id changes nothing else", async () => {
    const repo = await openRepo();
    await repo.insertPending(image("a1", "A"));
    await repo.insertPending(image("b1", "B"));
    const b = await repo.listByNoteId("B");
    const aBefore = await repo.listByNoteId("A");
    await repo.insertPendingDownload({ id: "a1", note_id: "A" });
    expect(await repo.listByNoteId("B")).toBe(b);
    const a = await repo.listByNoteId("A");
    expect(a).not.toBe(aBefore);
    expect(a).toEqual([expect.objectContaining({ id: "a1", pending_upload: 1, pending_download: 0 })]);
    await repo.markUploaded("a1");
    expect(await repo.listByNoteId("B")).not.toBe(b);
    expect(await repo.listByNoteId("A")).toEqual([expect.objectContaining({ id: "a1", pending_upload: 0 })]);
  });

  it("a failing write leaves the cache alone", async () => {
    const repo = await openRepo();
    await repo.insertPending(image("a1", "A"));
    const a = await repo.listByNoteId("A");
    await expect(repo.insertPending(image("a1", "A"))).rejects.toThrow(/UNIQUE/);
    expect(await repo.listByNoteId("A")).toBe(a);
  });
});

describe("transaction children", () => {
  it("gives one child per handle and itself for its own adapter", async () => {
    const repo = await openRepo();
    expect(repo.withTx(repo.db)).toBe(repo);
    await repo.db.transaction((tx) => {
      expect(repo.withTx(tx)).toBe(repo.withTx(tx));
      expect(repo.withTx(tx)).not.toBe(repo);
    });
  });

  it("a child that only reads stores nothing in the parent's map", async () => {
    const repo = await openRepo();
    await repo.db.transaction(async (tx) => {
      expect(await repo.withTx(tx).listByNoteId("A")).toEqual([]);
    });
    sent.length = 0;
    await repo.listByNoteId("A");
    expect(listSelects()).toHaveLength(1);
  });

  it.each([
    ["commit", false],
    ["rollback", true],
  ])("a child's insert is invisible to the parent before commit; after %s", async (_end, fails) => {
    const repo = await openRepo();
    await repo.insertPending(image("a1", "A"));
    const before = await repo.listByNoteId("A");
    const run = repo.db.transaction(async (tx) => {
      const child = repo.withTx(tx);
      await child.insertPending(image("a2", "A"));
      expect(ids(await child.listByNoteId("A"))).toEqual(["a1", "a2"]);
      // A cache hit of the parent does not wait for the open transaction.
      expect(await repo.listByNoteId("A")).toBe(before);
      if (fails) throw new Error("rolled back");
    });
    if (fails) {
      await expect(run).rejects.toThrow("rolled back");
      expect(await repo.listByNoteId("A")).toBe(before);
    } else {
      await run;
      expect(ids(await repo.listByNoteId("A"))).toEqual(["a1", "a2"]);
    }
  });

  it("the uncached read sees a write made through another instance, also inside a transaction", async () => {
    const repo = await openRepo();
    const other = new AttachmentsRepository(repo.db);
    await repo.insertPending(image("a1", "A"));
    const cached = await repo.listByNoteId("A");
    await other.insertPendingDownload({ id: "a2", note_id: "A" });

    expect(await repo.listByNoteId("A")).toBe(cached);
    expect(ids(await repo.listByNoteIdUncached("A"))).toEqual(["a1", "a2"]);
    await repo.db.transaction(async (tx) => {
      await other.withTx(tx).insertPendingDownload({ id: "a3", note_id: "A" });
      const seen = await repo.withTx(tx).listByNoteIdUncached("A");
      expect(ids(seen)).toEqual(["a1", "a2", "a3"]);
    });
  });
});

describe("note id lists", () => {
  const noteIds = Array.from({ length: 1200 }, (_, i) => `n${i}`);
  const cases: [string, (repo: AttachmentsRepository, ids: string[]) => Promise<unknown>][] = [
    ["softDeleteByNoteIds", (repo, list) => repo.softDeleteByNoteIds(list)],
    ["deleteByNoteIds", (repo, list) => repo.deleteByNoteIds(list)],
    ["listIdsByNoteIds", (repo, list) => repo.listIdsByNoteIds(list)],
  ];
  const inLists = () =>
    sent
      .filter((s) => isStatement(s) && String(s.args.query).includes("note_id IN ("))
      .map((s) => (s.args.values as unknown[]).length);

  it.each(cases)("%s sends 1,200 ids as statements of 500, 500 and 200", async (_name, call) => {
    const repo = await openRepo();
    await call(repo, noteIds);
    expect(inLists()).toEqual([500, 500, 200]);
  });

  it.each(cases)("%s with no ids sends nothing and keeps the cache", async (_name, call) => {
    const repo = await openRepo();
    const cached = await repo.listByNoteId("A");
    sent.length = 0;
    await call(repo, []);
    expect(sent.filter(isStatement)).toEqual([]);
    expect(await repo.listByNoteId("A")).toBe(cached);
  });

  it("covers every chunk: ids of all chunks in order, soft-deleted rows included", async () => {
    const repo = await openRepo();
    await repo.insertPending(image("x1", "n10"));
    await repo.insertPending(image("x2", "n1100"));
    await repo.insertPending(image("x3", "other"));
    await repo.softDelete("x2");
    expect(await repo.listIdsByNoteIds(noteIds)).toEqual(["x1", "x2"]);
    await repo.softDeleteByNoteIds(noteIds);
    expect((await repo.listPendingDeletion()).map((r) => r.id).sort()).toEqual(["x1", "x2"]);
    await repo.deleteByNoteIds(noteIds);
    expect(await repo.existsById("x1")).toBe(false);
    expect(await repo.existsById("x3")).toBe(true);
  });
});

async function holdForLeaving(db: DbAdapter, noteId: string): Promise<void> {
  await db.execute(
    "INSERT INTO leaving_project_notes (id, owner_user_id, project_id, created_at, updated_at, crdt_doc) VALUES (?, 'u', 'p', 1, 1, x'00')",
    [noteId],
  );
}

describe("pending lists and metadata", () => {
  it("lists uploads, deletions and downloads with their exclusions", async () => {
    const repo = await openRepo();
    const reeval = new AttachmentReevalRepository(repo.db);
    await repo.insertPending(image("up", "A"));
    await repo.insertPending(image("up-held", "H"));
    await repo.insertPending(image("up-gone", "A"));
    await repo.softDelete("up-gone");
    for (const [id, note] of [
      ["down", "B"],
      ["down-held", "H"],
      ["down-parked", "B"],
      ["down-gone", "B"],
    ] as const) {
      await repo.insertPendingDownload({ id, note_id: note });
    }
    await repo.softDelete("down-gone");
    await reeval.upsert("down-parked", "9.0.0");
    await holdForLeaving(repo.db, "H");

    expect(ids(await repo.listAllPending())).toEqual(["up"]);
    expect(ids(await repo.listPendingDownload())).toEqual(["down", "down-gone"]);
    expect(ids(await repo.listPendingDeletion())).toEqual(["down-gone", "up-gone"]);

    await repo.markDownloaded("down");
    await repo.markAllPendingDownload();
    // Live rows that came from the server are fetched again; own uploads and deleted rows are not.
    expect(ids(await repo.listPendingDownload())).toEqual(["down", "down-gone"]);
    await repo.markUploaded("up");
    await repo.markAllPendingDownload();
    expect(ids(await repo.listPendingDownload())).toEqual(["down", "down-gone", "up"]);
  });

  it("updateMetadata writes every field, a missing one as NULL", async () => {
    const repo = await openRepo();
    await repo.insertPending(image("a1", "A"));
    await repo.updateMetadata("a1", { mime_type: "image/webp", width: 10, c: 1, m: "1.2.0" });
    expect(await repo.listByNoteId("A")).toEqual([
      expect.objectContaining({
        mime_type: "image/webp",
        width: 10,
        height: null,
        filename: null,
        c: 1,
        m: "1.2.0",
      }),
    ]);
  });
});

describe("parked attachments", () => {
  it("releases what the running version reads, in read order, and keeps the rest parked", async () => {
    const repo = await openRepo();
    const reeval = new AttachmentReevalRepository(repo.db);
    for (const [id, version] of [
      ["r1", "1.0.5"],
      ["r2", "1.1.0"],
      ["r3", "1.0.4"],
      ["r4", "1.0.5-beta"],
    ]) {
      await repo.insertPendingDownload({ id: id!, note_id: "A" });
      await reeval.upsert(id!, version!);
    }
    await reeval.upsert("r3", "1.0.4");
    const order = (await reeval.listAll()).map((r) => r.attachment_id).filter((id) => id !== "r2");
    expect(
      await reevaluatePendingAttachments({ attachmentReevalRepo: reeval, currentVersion: "1.0.5" }),
    ).toEqual(order);
    expect(await reeval.listAll()).toEqual([{ attachment_id: "r2", min_version: "1.1.0" }]);
    expect(ids(await repo.listPendingDownload())).toEqual(["r1", "r3", "r4"]);
  });

  it("a parked row goes with its attachment row, not with a soft delete; parking needs a row", async () => {
    const repo = await openRepo();
    const reeval = new AttachmentReevalRepository(repo.db);
    await repo.insertPendingDownload({ id: "a1", note_id: "A" });
    await repo.insertPendingDownload({ id: "a2", note_id: "A" });
    await reeval.upsert("a1", "2.0.0");
    await reeval.upsert("a2", "2.0.0");
    await repo.softDelete("a1");
    await repo.deleteById("a2");
    expect(await reeval.listAll()).toEqual([{ attachment_id: "a1", min_version: "2.0.0" }]);
    await expect(reeval.upsert("missing", "2.0.0")).rejects.toThrow(/FOREIGN KEY/);
  });
});
