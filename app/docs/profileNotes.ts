// The profile notes of a user: one personal note (name, project order, trusted contacts) and one
// note per project holding only the name. Every read-change-save runs in one transaction, so a
// profile saved in between (by another operation or by sync) is never overwritten.
import { uuidv7 } from "../crypto/uuid";
import type { NotesRepository } from "../db/notesRepository";
import type { DbAdapter } from "../db/types";
import { createProfileDoc, readProfile } from "./profile";
import { putTrustedContact, readTrustedContacts, type TrustedContact } from "./trustedContacts";
import type { DocUpdate } from "./ydoc";

/** Given the current profile, returns the new one, or the very same update to change nothing. */
export type ProfileChange = (current: DocUpdate) => DocUpdate | Promise<DocUpdate>;

/** Saves the personal profile as `change` makes it; false when `change` returned its argument. */
export function updatePersonalProfile(
  db: DbAdapter,
  notesRepo: NotesRepository,
  userId: string,
  change: ProfileChange,
): Promise<boolean> {
  return db.transaction(async (tx) => {
    const repo = notesRepo.withTx(tx);
    const note = await repo.getProfileNote(userId, null);
    const current = note?.crdt_doc ?? createProfileDoc();
    const next = await change(current);
    if (next === current) return false;
    const now = Date.now();
    await repo.saveContent(
      {
        id: note?.id ?? uuidv7(),
        owner_user_id: userId,
        project_id: null,
        type: "user_profile",
        created_at: note?.created_at ?? now,
        updated_at: now,
        crdt_doc: next,
      },
      { markDirty: true },
    );
    return true;
  });
}

/**
 * Gives the user a profile note in the project, carrying the personal profile's name. Returns the
 * new note's id, or null when one exists already or there is no name to carry.
 */
export function ensureProjectProfile(
  notesRepo: NotesRepository,
  userId: string,
  projectId: string,
): Promise<string | null> {
  return inTransaction(notesRepo, async (repo) => {
    if (await repo.getProfileNote(userId, projectId)) return null;
    const personal = await repo.getProfileNote(userId, null);
    if (!personal) return null;
    const { name } = readProfile(personal.crdt_doc);
    if (name === "") return null;
    const id = uuidv7();
    const now = Date.now();
    await repo.saveContent(
      {
        id,
        owner_user_id: userId,
        project_id: projectId,
        type: "user_profile",
        created_at: now,
        updated_at: now,
        crdt_doc: createProfileDoc({ name }),
      },
      { markDirty: true },
    );
    return id;
  });
}

/** The trusted contacts of the personal profile by user id, newest verification first. */
export async function loadTrustedContacts(
  notesRepo: NotesRepository,
  userId: string,
): Promise<Map<string, TrustedContact>> {
  const note = await notesRepo.getProfileNote(userId, null);
  const contacts = new Map<string, TrustedContact>();
  if (!note) return contacts;
  for (const contact of readTrustedContacts(note.crdt_doc)) contacts.set(contact.userId, contact);
  return contacts;
}

/** Stores the contact in the personal profile (replacing its earlier entry), creating the profile when missing. */
export async function saveTrustedContact(
  notesRepo: NotesRepository,
  userId: string,
  contact: TrustedContact,
): Promise<void> {
  const now = Date.now();
  await inTransaction(notesRepo, (repo) =>
    saveProfileNote(
      repo,
      userId,
      null,
      (current) => putTrustedContact(current ?? createProfileDoc(), contact),
      now,
    ),
  );
}

/**
 * Saves the user's profile note in the project (personal when null) with the document `change`
 * makes of the stored one (null when there is none yet: the note is then created), marked for the
 * next push. Reads and writes through `repo`: inside a transaction, pass the bound repository.
 */
export async function saveProfileNote(
  repo: NotesRepository,
  userId: string,
  projectId: string | null,
  change: (current: DocUpdate | null) => DocUpdate,
  now = Date.now(),
): Promise<void> {
  const note = await repo.getProfileNote(userId, projectId);
  const row = note
    ? {
        id: note.id,
        owner_user_id: note.owner_user_id,
        project_id: note.project_id,
        type: note.type,
        created_at: note.created_at,
        crdt_doc: change(note.crdt_doc),
      }
    : {
        id: uuidv7(),
        owner_user_id: userId,
        project_id: projectId,
        type: "user_profile" as const,
        created_at: now,
        crdt_doc: change(null),
      };
  await repo.saveContent({ ...row, updated_at: now }, { markDirty: true });
}

/** Runs `fn` in a transaction of the repository's adapter: the caller's when it is bound to one. */
function inTransaction<T>(notesRepo: NotesRepository, fn: (repo: NotesRepository) => Promise<T>): Promise<T> {
  return notesRepo.db.transaction((tx) => fn(notesRepo.withTx(tx)));
}
