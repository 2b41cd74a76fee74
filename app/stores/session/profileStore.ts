// What the screens show about the signed-in user: display name, trusted contacts, e-mail address,
// key fingerprint, storage use and note counts, and the member profiles of the projects shown.
// Made for each opened account and dropped at its teardown.
import { accountFingerprint } from "../../crypto";
import type { AccountRepository } from "../../db/accountRepository";
import type { NotesRepository } from "../../db/notesRepository";
import type { ProjectsRepository } from "../../db/projectsRepository";
import type { DbAdapter } from "../../db/types";
import { createProfileDoc, patchProfile, readProfile } from "../../docs/profile";
import { saveProfileNote, saveTrustedContact } from "../../docs/profileNotes";
import { readTrustedContacts, type TrustedContact } from "../../docs/trustedContacts";
import { createStore } from "../../state/corvel";

export interface ProfileState {
  name: string;
  /** Newest verification first. */
  trustedContacts: TrustedContact[];
  /** True after the first `load`. */
  loaded: boolean;
  email: string;
  fingerprint: string;
  storageBytesUsed: number;
  storageBytesLimit: number;
  noteCount: number;
  reminderCount: number;
}

/** One member's profile in a project. */
export interface ProjectProfile {
  /** The owner of the profile note. */
  userId: string;
  name: string;
  projectOrder: string[];
}

export type ProjectProfiles = ReadonlyMap<string, readonly ProjectProfile[]>;

export interface ProfileStoreState {
  state: ProfileState;
  projectProfiles: ProjectProfiles;
}

export const initialProfileState: ProfileState = Object.freeze({
  name: "",
  trustedContacts: [],
  loaded: false,
  email: "",
  fingerprint: "",
  storageBytesUsed: 0,
  storageBytesLimit: 0,
  noteCount: 0,
  reminderCount: 0,
});

export interface StorageFigures {
  bytesUsed: number;
  bytesLimit: number;
}

export function ensureProjectProfilesLane(projectId: string): string {
  return `ensureProjectProfiles:${projectId}`;
}

export function createProfileStore(
  db: DbAdapter,
  notesRepo: NotesRepository,
  projectsRepo: ProjectsRepository,
  accountRepo: AccountRepository,
  currentUserId: () => string | null | undefined,
) {
  const initial: ProfileStoreState = {
    state: { ...initialProfileState, trustedContacts: [] },
    projectProfiles: new Map(),
  };
  return createStore(initial, ({ operations, get, update }) => {
    const patch = (changes: Partial<ProfileState>) => update("state", (s) => ({ ...s, ...changes }));

    async function readProjectProfiles(projectId: string): Promise<ProjectProfile[]> {
      const rows = await notesRepo.listProjectProfiles(projectId);
      return rows.map((row) => {
        const { name, projectOrder } = readProfile(row.crdt_doc);
        return { userId: row.owner_user_id, name, projectOrder };
      });
    }

    /** Writes the name into the personal profile note and the user's note in every project. */
    async function writeName(userId: string, name: string): Promise<void> {
      // Read and written in one transaction: a name or contacts merged by sync meanwhile are kept.
      await db.transaction(async (tx) => {
        const notes = notesRepo.withTx(tx);
        const projects = await projectsRepo.withTx(tx).listAll();
        const now = Date.now();
        for (const projectId of [null, ...projects.map((p) => p.id)]) {
          await saveProfileNote(
            notes,
            userId,
            projectId,
            (current) => (current ? patchProfile(current, { name }) : createProfileDoc({ name })),
            now,
          );
        }
      });
    }

    return {
      profileMutated: {
        type: "async",
        concurrency: "enqueue",
        // Observed by the session controller, which asks the sync engine to push.
        execute: () => undefined,
      },
      load: {
        type: "async",
        concurrency: "cancelPrevious",
        execute: async (_: undefined, signal: AbortSignal) => {
          const userId = currentUserId();
          const note = userId ? await notesRepo.getProfileNote(userId, null) : undefined;
          const name = note ? readProfile(note.crdt_doc).name : "";
          const trustedContacts = note ? readTrustedContacts(note.crdt_doc) : [];
          signal.throwIfAborted();
          patch({ name, trustedContacts, loaded: true });
        },
      },
      loadAccount: {
        type: "async",
        concurrency: "deduplicate",
        execute: async () => {
          const row = await accountRepo.get();
          if (!row) {
            patch({ email: "", fingerprint: "", storageBytesUsed: 0, storageBytesLimit: 0 });
            return;
          }
          const storage = {
            storageBytesUsed: row.storage_bytes_used ?? 0,
            storageBytesLimit: row.storage_bytes_limit ?? 0,
          };
          const dataKey = accountRepo.getDataKey();
          const fingerprint = dataKey ? await accountFingerprint(dataKey, row.encrypted_keypair_seed) : "";
          patch({ email: row.email, fingerprint, ...storage });
        },
      },
      setStorage: {
        type: "sync",
        execute: ({ bytesUsed, bytesLimit }: StorageFigures) =>
          patch({ storageBytesUsed: bytesUsed, storageBytesLimit: bytesLimit }),
      },
      loadNoteCount: {
        type: "async",
        concurrency: "cancelPrevious",
        execute: async (_: undefined, signal: AbortSignal) => {
          const noteCount = await notesRepo.countAll();
          signal.throwIfAborted();
          patch({ noteCount });
        },
      },
      loadReminderCount: {
        type: "async",
        concurrency: "cancelPrevious",
        execute: async (_: undefined, signal: AbortSignal) => {
          const reminderCount = await notesRepo.countAll({ hasReminder: true });
          signal.throwIfAborted();
          patch({ reminderCount });
        },
      },
      setName: {
        type: "async",
        concurrency: "enqueue",
        execute: async (name: string) => {
          const userId = currentUserId();
          if (userId) {
            await writeName(userId, name);
            await operations.profileMutated();
          }
          patch({ name });
        },
      },
      addTrustedContact: {
        type: "async",
        concurrency: "enqueue",
        execute: async (contact: TrustedContact) => {
          const userId = currentUserId();
          if (!userId) return;
          await saveTrustedContact(notesRepo, userId, contact);
          await operations.profileMutated();
          const note = await notesRepo.getProfileNote(userId, null);
          if (note) patch({ trustedContacts: readTrustedContacts(note.crdt_doc) });
        },
      },
      ensureProjectProfiles: {
        type: "async",
        concurrency: "deduplicate",
        key: ensureProjectProfilesLane,
        resolve: (projectId: string) => get("projectProfiles").get(projectId),
        execute: async (projectId: string): Promise<readonly ProjectProfile[]> => {
          const list = await readProjectProfiles(projectId);
          update("projectProfiles", (held) => new Map(held).set(projectId, list));
          return list;
        },
      },
      handleProfileNotesChanged: {
        type: "async",
        concurrency: "enqueue",
        execute: async (projectIds: readonly string[]) => {
          const held = [...new Set(projectIds)].filter((id) => get("projectProfiles").has(id));
          if (held.length === 0) return;
          const lists = await Promise.all(held.map(readProjectProfiles));
          update("projectProfiles", (current) => {
            const next = new Map(current);
            held.forEach((id, i) => next.set(id, lists[i]!));
            return next;
          });
        },
      },
    };
  });
}

export type ProfileStore = ReturnType<typeof createProfileStore>;
