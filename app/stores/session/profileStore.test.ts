import { noteProjector } from "../../docs";
import { afterEach, describe, expect, it } from "vitest";
import {
  appendKeyGeneration,
  buildPublicKeyBundle,
  KEYPAIR_SEED_LABEL,
  publicKeyFingerprint,
  randomKey,
  wrapUnderDataKey,
} from "../../crypto";
import { AccountRepository } from "../../db/accountRepository";
import { closeDatabase, openDatabase } from "../../db/database";
import { NotesRepository } from "../../db/notesRepository";
import { seedNotes } from "../../db/notesTestSupport";
import { ProjectsRepository } from "../../db/projectsRepository";
import { dbHostForFile } from "../../db/testHost";
import { createProfileDoc, readProfile } from "../../docs/profile";
import { readTrustedContacts, type TrustedContact } from "../../docs/trustedContacts";
import { createProfileStore } from "./profileStore";

const { sent, freshFile } = dbHostForFile();
afterEach(() => closeDatabase());

const user = "u-me";
const contact: TrustedContact = {
  userId: "u-bob",
  email: "bob@example.com",
  fingerprint: "AB CD",
  verifiedAt: 5,
};

async function setUp(projectIds: string[] = []) {
  const db = await openDatabase(freshFile());
  const notes = new NotesRepository(db, noteProjector);
  const projects = new ProjectsRepository(db);
  const account = new AccountRepository(db);
  await db.transaction(async (tx) => {
    for (const id of projectIds) {
      await projects.withTx(tx).insert({
        id,
        name: id,
        color: "#111111",
        sort_order: 0,
        encryption_key: randomKey(),
        meta_note_id: null,
        created_at: 1,
        updated_at: 1,
      });
    }
  });
  let userId: string | null = user;
  const store = createProfileStore(db, notes, projects, account, () => userId);
  const mutations: number[] = [];
  store.onExecution("profileMutated", () => mutations.push(sent.length));
  return { db, notes, projects, account, store, mutations, signOut: () => (userId = null) };
}

async function saveProfile(
  notes: NotesRepository,
  id: string,
  owner: string,
  projectId: string | null,
  name: string,
) {
  await notes.saveContent({
    id,
    owner_user_id: owner,
    project_id: projectId,
    type: "user_profile",
    created_at: 10,
    updated_at: 10,
    crdt_doc: createProfileDoc({ name }),
  });
}

describe("profile store: names and contacts", () => {
  it("setName updates the existing profile notes and creates the missing one in one transaction, then reports the change", async () => {
    const { notes, store, mutations } = await setUp(["p1", "p2"]);
    await saveProfile(notes, "personal", user, null, "Old");
    await saveProfile(notes, "in-p1", user, "p1", "Old");
    await saveProfile(notes, "other-in-p2", "u-other", "p2", "Other");
    sent.length = 0;

    await store.operations.setName("Ann");

    expect(sent.filter((s) => s.cmd === "sql_transaction_begin")).toHaveLength(1);
    expect(sent.filter((s) => s.cmd === "sql_transaction_commit")).toHaveLength(1);
    expect(mutations).toEqual([sent.length]); // once, after the commit
    expect(store.get("state").name).toBe("Ann");
    for (const projectId of [null, "p1", "p2"]) {
      const note = (await notes.getProfileNote(user, projectId))!;
      expect(readProfile(note.crdt_doc).name).toBe("Ann");
      expect((await notes.getSyncState(note.id))!.dirty).toBe(1);
    }
    expect((await notes.getProfileNote(user, null))!.id).toBe("personal");
    expect((await notes.getProfileNote(user, "p1"))!.id).toBe("in-p1");
    expect(readProfile((await notes.getProfileNote("u-other", "p2"))!.crdt_doc).name).toBe("Other");
  });

  it("setName racing addTrustedContact keeps both", async () => {
    const { notes, store, mutations } = await setUp(["p1"]);
    await saveProfile(notes, "personal", user, null, "Old");
    sent.length = 0;
    const naming = store.operations.setName("Ann");
    // The contact is saved as soon as the name's change has read the personal profile.
    const readsProfile = (s: { args: Record<string, unknown> }) =>
      String(s.args.query).includes("type = 'user_profile' AND owner_user_id = ?");
    while (!sent.some(readsProfile)) await new Promise((r) => setImmediate(r));
    await Promise.all([naming, store.operations.addTrustedContact(contact)]);

    const personal = (await notes.getProfileNote(user, null))!;
    expect(readProfile(personal.crdt_doc).name).toBe("Ann");
    expect(readTrustedContacts(personal.crdt_doc)).toEqual([contact]);
    expect(store.get("state")).toMatchObject({ name: "Ann", trustedContacts: [contact] });
    expect(mutations).toHaveLength(2);
  });

  it("load reads the personal profile; without a user only the name is set and nothing is written", async () => {
    const { notes, store, mutations, signOut } = await setUp();
    await saveProfile(notes, "personal", user, null, "Ann");
    await store.operations.addTrustedContact(contact);
    const fresh = createProfileStore(
      notes.db,
      notes,
      new ProjectsRepository(notes.db),
      new AccountRepository(notes.db),
      () => user,
    );
    await fresh.operations.load();
    expect(fresh.get("state")).toMatchObject({ name: "Ann", trustedContacts: [contact], loaded: true });

    signOut();
    sent.length = 0;
    await store.operations.setName("Zed");
    await store.operations.addTrustedContact({ ...contact, userId: "u-carol" });
    await store.operations.load();
    expect(sent).toEqual([]);
    expect(store.get("state")).toMatchObject({ name: "", trustedContacts: [], loaded: true });
    expect(mutations).toHaveLength(1);
  });
});

describe("profile store: account, counts and project profiles", () => {
  it("loadAccount gives the fingerprint of the opened seed, and without a data key an empty one", async () => {
    const { db, account, store } = await setUp();
    const dataKey = appendKeyGeneration(randomKey(), randomKey());
    const seed = randomKey();
    await db.transaction(async (tx) => {
      await account.withTx(tx).upsert({
        user_id: user,
        email: "ann@example.com",
        session_token: "t",
        encrypted_keypair_seed: await wrapUnderDataKey(dataKey, seed, KEYPAIR_SEED_LABEL),
        argon2_salt: new Uint8Array(16),
        argon2_memory: 1,
        argon2_iterations: 1,
        argon2_parallelism: 1,
      });
    });
    await account.updateStorageUsage(1500, 10_000);

    await store.operations.loadAccount();
    expect(store.get("state")).toMatchObject({
      email: "ann@example.com",
      fingerprint: "",
      storageBytesUsed: 1500,
      storageBytesLimit: 10_000,
    });

    account.setDataKey(dataKey);
    const [a, b] = [store.operations.loadAccount(), store.operations.loadAccount()];
    expect(b.promise).toBe(a.promise);
    await a;
    expect(store.get("state").fingerprint).toBe(publicKeyFingerprint(buildPublicKeyBundle(seed)));

    account.setDataKey(appendKeyGeneration(randomKey(), randomKey())); // a set that does not open it
    await expect(store.operations.loadAccount().promise).rejects.toThrow();
    expect(store.get("state").fingerprint).toBe(publicKeyFingerprint(buildPublicKeyBundle(seed)));

    store.operations.setStorage({ bytesUsed: 1, bytesLimit: 2 });
    expect(store.get("state")).toMatchObject({ storageBytesUsed: 1, storageBytesLimit: 2 });
  });

  it("counts the notes and the notes with a reminder", async () => {
    const { notes, store } = await setUp();
    await seedNotes(notes, [
      { id: "n1", created_at: 1 },
      { id: "n2", created_at: 2, meta: { reminder_at: 5_000 } },
    ]);
    await saveProfile(notes, "personal", user, null, "Ann"); // not a note
    await Promise.all([store.operations.loadNoteCount(), store.operations.loadReminderCount()]);
    expect(store.get("state")).toMatchObject({ noteCount: 2, reminderCount: 1 });
  });

  it("ensureProjectProfiles loads a project once; handleProfileNotesChanged reloads only projects held", async () => {
    const { notes, store } = await setUp(["p1", "p2"]);
    await saveProfile(notes, "a", user, "p1", "Ann");
    await saveProfile(notes, "b", "u-bob", "p1", "Bob");
    const profileSelects = () =>
      sent.filter((s) => String(s.args.query).includes("type = 'user_profile' AND project_id = ?")).length;
    sent.length = 0;

    const [first, second] = [
      store.operations.ensureProjectProfiles("p1"),
      store.operations.ensureProjectProfiles("p1"),
    ];
    expect(await second).toBe(await first);
    expect(profileSelects()).toBe(1);
    expect(store.get("projectProfiles").get("p1")).toEqual([
      { userId: user, name: "Ann", projectOrder: [] },
      { userId: "u-bob", name: "Bob", projectOrder: [] },
    ]);
    await store.operations.ensureProjectProfiles("p1");
    expect(profileSelects()).toBe(1);

    sent.length = 0;
    const held = store.get("projectProfiles");
    await store.operations.handleProfileNotesChanged(["p2"]);
    expect(sent).toEqual([]);
    expect(store.get("projectProfiles")).toBe(held);

    await saveProfile(notes, "b", "u-bob", "p1", "Robert");
    await store.operations.handleProfileNotesChanged(["p1", "p2"]);
    expect(
      store
        .get("projectProfiles")
        .get("p1")!
        .map((p) => p.name),
    ).toEqual(["Ann", "Robert"]);
    expect(store.get("projectProfiles").has("p2")).toBe(false);
  });
});
