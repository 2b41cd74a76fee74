// Drafts, received invitations and notes parked for a missing key.
import { afterEach, describe, expect, it } from "vitest";

import { blobParamsOutsideTransaction } from "./blobColumns";
import { closeDatabase, openDatabase } from "./database";
import { composeDraftTarget, DraftsRepository } from "./draftsRepository";
import { InvitationsRepository } from "./invitationsRepository";
import { PendingKeyRepository } from "./pendingKeyRepository";
import type { PendingInvitationRow, PendingKeyRow } from "./tableRows";
import { dbHostForFile } from "./testHost";
import type { DbAdapter } from "./types";

const { freshFile } = dbHostForFile();
afterEach(() => closeDatabase());

const bytes = (...values: number[]) => Uint8Array.from(values);

describe("DraftsRepository", () => {
  it("keeps one draft per target: null before, the latest after set, null after clear", async () => {
    const drafts = new DraftsRepository(await openDatabase(freshFile()));
    expect(await drafts.get(composeDraftTarget)).toBeNull();
    await drafts.set(composeDraftTarget, bytes(1, 2, 3));
    await drafts.set(composeDraftTarget, bytes(4, 5));
    await drafts.set("note-1", bytes(9));
    expect(await drafts.get(composeDraftTarget)).toEqual(bytes(4, 5));
    expect(await drafts.db.select("SELECT target FROM drafts ORDER BY target")).toEqual([
      { target: "compose" },
      { target: "note-1" },
    ]);
    await drafts.clear(composeDraftTarget);
    await drafts.clear("never-saved");
    expect(await drafts.get(composeDraftTarget)).toBeNull();
    expect(await drafts.get("note-1")).toEqual(bytes(9));
  });

  it("set inside a caller's transaction is undone by its rollback", async () => {
    const db = await openDatabase(freshFile());
    const drafts = new DraftsRepository(db);
    await expect(
      db.transaction(async (tx) => {
        await drafts.withTx(tx).set("t", bytes(1));
        throw new Error("stop");
      }),
    ).rejects.toThrow("stop");
    expect(await drafts.get("t")).toBeNull();
  });
});

function invitation(id: string, createdAt: number, fill = 1): PendingInvitationRow {
  return {
    invitation_id: id,
    project_id: `project-${fill}`,
    invited_by: `user-${fill}`,
    invited_by_email: `u${fill}@example.test`,
    invited_by_public_key: bytes(fill, 1),
    encrypted_preview: bytes(fill, 2),
    encrypted_project_key: bytes(fill, 3),
    signature: bytes(fill, 4),
    created_at: createdAt,
  };
}

function parked(noteId: string, projectId: string | null, epoch = 1): PendingKeyRow {
  return { note_id: noteId, project_id: projectId, epoch, entry: bytes(epoch, 7), created_at: 1000 + epoch };
}

describe("InvitationsRepository", () => {
  it("lists newest first, replaces every column but the id, and deletes by id", async () => {
    const db = await openDatabase(freshFile());
    const repo = new InvitationsRepository(db);
    await db.transaction(async (tx) => {
      const bound = repo.withTx(tx);
      for (const row of [invitation("a", 10), invitation("b", 30), invitation("c", 20)])
        await bound.upsert(row);
      await bound.upsert(invitation("a", 40, 2));
    });
    const rows = await repo.listAll();
    expect(rows.map((r) => r.invitation_id)).toEqual(["a", "b", "c"]);
    expect(rows[0]).toEqual(invitation("a", 40, 2));

    await repo.deleteById("b");
    await repo.deleteById("missing");
    expect((await repo.listAll()).map((r) => r.invitation_id)).toEqual(["a", "c"]);
    await repo.deleteAll();
    expect(await repo.listAll()).toEqual([]);
  });
});

describe("PendingKeyRepository", () => {
  it("parking a parked note replaces it; deleteByProject keeps personal notes", async () => {
    const db = await openDatabase(freshFile());
    const repo = new PendingKeyRepository(db);
    await db.transaction(async (tx) => {
      const bound = repo.withTx(tx);
      await bound.upsert(parked("n1", "p1"));
      await bound.upsert(parked("n2", null));
      await bound.upsert(parked("n3", "p2"));
      await bound.upsert(parked("n1", "p2", 5));
    });
    const byId = async () => Object.fromEntries((await repo.listAll()).map((r) => [r.note_id, r] as const));
    expect(await byId()).toEqual({
      n1: parked("n1", "p2", 5),
      n2: parked("n2", null),
      n3: parked("n3", "p2"),
    });

    await repo.deleteByProject("p2");
    expect(Object.keys(await byId())).toEqual(["n2"]);
    await repo.delete("n2");
    await repo.delete("n2");
    expect(await repo.listAll()).toEqual([]);
  });
});

describe("bytes on the outer adapter", () => {
  it.each([
    [
      "InvitationsRepository.upsert",
      (db: DbAdapter) => new InvitationsRepository(db).upsert(invitation("a", 1)),
    ],
    [
      "PendingKeyRepository.upsert",
      (db: DbAdapter) => new PendingKeyRepository(db).upsert(parked("n", null)),
    ],
  ])("%s is refused", async (_name, call) => {
    const db = await openDatabase(freshFile());
    await expect(call(db)).rejects.toThrow(blobParamsOutsideTransaction);
  });
});
