import { noteProjector } from "./projection";
import { afterEach, describe, expect, it } from "vitest";

import { closeDatabase, openDatabase } from "../db/database";
import { NotesRepository } from "../db/notesRepository";
import { dbHostForFile } from "../db/testHost";
import type { DbAdapter } from "../db/types";
import { createProfileDoc, patchProfile, readProfile } from "./profile";
import {
  ensureProjectProfile,
  loadTrustedContacts,
  saveTrustedContact,
  updatePersonalProfile,
} from "./profileNotes";
import type { TrustedContact } from "./trustedContacts";

const { freshFile } = dbHostForFile();
afterEach(() => closeDatabase());

const USER = "u1";

async function setUp(): Promise<{ db: DbAdapter; notes: NotesRepository }> {
  const db = await openDatabase(freshFile());
  return { db, notes: new NotesRepository(db, noteProjector) };
}

const contact = (userId: string, verifiedAt: number, fingerprint = "fp"): TrustedContact => ({
  userId,
  email: `${userId}@example.test`,
  fingerprint,
  verifiedAt,
});

const rename = (name: string) => (current: Uint8Array) => patchProfile(current, { name });

function profileRows(db: DbAdapter, projectId: string | null) {
  return projectId === null
    ? db.select<{ id: string; dirty: number }>(
        "SELECT id, dirty FROM notes WHERE type = 'user_profile' AND project_id IS NULL",
      )
    : db.select<{ id: string; dirty: number }>(
        "SELECT id, dirty FROM notes WHERE type = 'user_profile' AND project_id = ?",
        [projectId],
      );
}

describe("updatePersonalProfile", () => {
  it("saves nothing for an unchanged update, creates the note for a change, then keeps its id", async () => {
    const { db, notes } = await setUp();
    expect(await updatePersonalProfile(db, notes, USER, (current) => current)).toBe(false);
    expect(await profileRows(db, null)).toEqual([]);

    expect(await updatePersonalProfile(db, notes, USER, rename("Ann"))).toBe(true);
    const first = await notes.getProfileNote(USER, null);
    expect(first).toMatchObject({ owner_user_id: USER, project_id: null, type: "user_profile", dirty: 1 });

    expect(await updatePersonalProfile(db, notes, USER, rename("Bea"))).toBe(true);
    const second = await notes.getProfileNote(USER, null);
    expect(second).toMatchObject({ id: first!.id, created_at: first!.created_at });
    expect(readProfile(second!.crdt_doc).name).toBe("Bea");
  });

  it("a change function that throws saves nothing", async () => {
    const { db, notes } = await setUp();
    await expect(
      updatePersonalProfile(db, notes, USER, () => {
        throw new Error("cancelled");
      }),
    ).rejects.toThrow("cancelled");
    expect(await profileRows(db, null)).toEqual([]);
  });
});

describe("trusted contacts", () => {
  it("replaces a contact saved again; newest verification first; none without a profile", async () => {
    const { notes } = await setUp();
    expect(await loadTrustedContacts(notes, USER)).toEqual(new Map());
    await saveTrustedContact(notes, USER, contact("a", 10));
    await saveTrustedContact(notes, USER, contact("b", 20));
    await saveTrustedContact(notes, USER, contact("a", 30, "fp2"));
    const loaded = await loadTrustedContacts(notes, USER);
    expect([...loaded.entries()]).toEqual([
      ["a", contact("a", 30, "fp2")],
      ["b", contact("b", 20)],
    ]);
  });

  it.each([
    ["an existing profile", true],
    ["no profile yet", false],
  ])(
    "saveTrustedContact concurrent with updatePersonalProfile keeps both changes, on %s",
    async (_case, existing) => {
      const { db, notes } = await setUp();
      if (existing) await updatePersonalProfile(db, notes, USER, rename("Ann"));
      await Promise.all([
        saveTrustedContact(notes, USER, contact("c", 5)),
        updatePersonalProfile(db, notes, USER, rename("Cleo")),
        saveTrustedContact(notes, USER, contact("d", 6)),
      ]);
      expect(await profileRows(db, null)).toHaveLength(1);
      const note = await notes.getProfileNote(USER, null);
      expect(readProfile(note!.crdt_doc).name).toBe("Cleo");
      expect([...(await loadTrustedContacts(notes, USER)).keys()]).toEqual(["d", "c"]);
    },
  );
});

describe("ensureProjectProfile", () => {
  it.each([
    ["there is no personal profile", null],
    ["the personal name is empty", ""],
  ])("gives null when %s", async (_case, name) => {
    const { db, notes } = await setUp();
    if (name !== null) await updatePersonalProfile(db, notes, USER, () => createProfileDoc({ name }));
    expect(await ensureProjectProfile(notes, USER, "p1")).toBeNull();
    expect(await profileRows(db, "p1")).toEqual([]);
  });

  it("creates the project profile with the name once; a second call, also a concurrent one, gives null", async () => {
    const { db, notes } = await setUp();
    await updatePersonalProfile(db, notes, USER, (current) =>
      patchProfile(current, { name: "Ann", projectOrder: ["p1"] }),
    );
    const id = await ensureProjectProfile(notes, USER, "p1");
    expect(id).toEqual(expect.any(String));
    expect(await ensureProjectProfile(notes, USER, "p1")).toBeNull();
    const note = await notes.getProfileNote(USER, "p1");
    expect(note).toMatchObject({ id, type: "user_profile", project_id: "p1", dirty: 1 });
    expect(readProfile(note!.crdt_doc)).toEqual({ name: "Ann", projectOrder: [] });

    const both = await Promise.all([
      ensureProjectProfile(notes, USER, "p2"),
      ensureProjectProfile(notes, USER, "p2"),
    ]);
    expect(both.filter((x) => x !== null)).toHaveLength(1);
    expect(await profileRows(db, "p2")).toHaveLength(1);
  });

  it("inside a caller's transaction goes with its rollback", async () => {
    const { db, notes } = await setUp();
    await updatePersonalProfile(db, notes, USER, rename("Ann"));
    await expect(
      db.transaction(async (tx) => {
        expect(await ensureProjectProfile(notes.withTx(tx), USER, "p1")).not.toBeNull();
        throw new Error("project not created");
      }),
    ).rejects.toThrow("project not created");
    expect(await profileRows(db, "p1")).toEqual([]);
  });
});
