// Prepares an instance's profile before its host starts, through the app's own code on the headless
// host (`startHarness` with the profile's folders and the instance's bus, so the keychain entry
// lands in the instance's keyring): the registry, the account database with its notes, projects
// and attachment files, and the data key in the credential store.
//
//   const device = await devices.create();
//   await seedLocalNotebook(device, { notes: 1000 });
//   await device.start(); // opens at "/notes"
import { noteProjector } from "../../app/docs";
import {
  AccountRepository,
  AttachmentsRepository,
  closeDatabase,
  NotesRepository,
  openDatabase,
  ProjectsRepository,
} from "../../app/db";
import { noteDoc } from "../../app/db/notesTestSupport";
import { createLocalNotebookKeys, randomKey, uuidv7 } from "../../app/crypto";
import { setTransport } from "../../app/host/invoke";
import {
  accountDbFilename,
  setRegistryActive,
  upsertRegistryAccount,
} from "../../app/stores/device/accountsRegistry";
import { accountAttachmentsDir, attachmentFileCallbacks } from "../../app/stores/files/attachmentFiles";
import { Keychain } from "../../app/stores/device/keychain";
import { RegistryFile, updateRegistry } from "../../app/stores/device/registryFile";
import { projectPalette } from "../../app/stores/features/projectPalette";
import { clientAppVersion } from "../../app/api";
import { DeviceSettingsFile } from "../../app/stores/device/deviceSettingsFile";
import { startHarness } from "../harness";
import type { Device } from "./instance";

export interface LocalNotebookSeed {
  /** Notes to write (default 0): "Note 1" to "Note N", oldest first. */
  notes?: number;
  /** The notes' creation times spread evenly over this many days up to `now` (default 30). */
  days?: number;
  /** Projects by name; the notes go round them after one round of personal notes. */
  projects?: string[];
  /** Attachment files (each `attachmentBytes` long), one each on the first notes. */
  attachments?: number;
  attachmentBytes?: number;
  /** The attachments are small PNG images (image/png, 1 x 1) instead of opaque bytes. */
  images?: boolean;
  /** Whether notes also go to the personal notes (default true); false: only the projects. */
  personalNotes?: boolean;
  /** The newest note's time (default now). */
  now?: number;
}

export interface SeededNotebook {
  userId: string;
  dbFile: string;
  noteIds: string[];
  projectIds: string[];
  attachmentIds: string[];
}

const dayMs = 86_400_000;
// A 1 x 1 PNG, as an image attachment's file.
const onePixelPng = () =>
  Uint8Array.from(
    Buffer.from(
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==",
      "base64",
    ),
  );
const notesPerTransaction = 250;

/**
 * Runs `work` with the page's `invoke` routed to a headless host on `device`'s profile and bus;
 * the host ends afterwards. Only one such step at a time (invoke's transport is module-wide).
 */
export async function onDeviceProfile<T>(
  device: Pick<Device, "profile" | "services">,
  work: () => Promise<T>,
): Promise<T> {
  const host = await startHarness({
    env: { ...device.profile.env, DBUS_SESSION_BUS_ADDRESS: device.services.bus },
  });
  setTransport(host.transport);
  try {
    return await work();
  } finally {
    setTransport(undefined);
    await host.close();
  }
}

/** A local notebook (an account without a server) as the registry's active account. */
export function seedLocalNotebook(
  device: Pick<Device, "profile" | "services">,
  seed: LocalNotebookSeed = {},
): Promise<SeededNotebook> {
  return onDeviceProfile(device, async () => {
    const keys = await createLocalNotebookKeys();
    if (!keys.encryptedKeypairSeed) throw new Error("new local notebook keys without their sealed seed");
    const userId = keys.userId;
    const dbFile = accountDbFilename(userId);
    const db = await openDatabase(dbFile);
    try {
      await new AccountRepository(db).insertLocal({
        user_id: userId,
        encrypted_keypair_seed: keys.encryptedKeypairSeed,
      });

      const now = seed.now ?? Date.now();
      const projectIds: string[] = [];
      const projects = new ProjectsRepository(db);
      for (const [i, name] of (seed.projects ?? []).entries()) {
        const id = uuidv7();
        await db.transaction((tx) =>
          projects.withTx(tx).insert({
            id,
            name,
            color: projectPalette[i % projectPalette.length]!.value,
            sort_order: i,
            encryption_key: randomKey(),
            meta_note_id: uuidv7(),
            created_at: now,
            updated_at: now,
          }),
        );
        projectIds.push(id);
      }

      const count = seed.notes ?? 0;
      const span = (seed.days ?? 30) * dayMs;
      const notes = new NotesRepository(db, noteProjector);
      const noteIds: string[] = [];
      // Personal notes first, then one per project in turn; a few hundred per transaction.
      const homes =
        seed.personalNotes === false && projectIds.length > 0 ? projectIds : [null, ...projectIds];
      for (let first = 0; first < count; first += notesPerTransaction) {
        await db.transaction(async (tx) => {
          const bound = notes.withTx(tx);
          for (let i = first; i < Math.min(count, first + notesPerTransaction); i++) {
            const id = uuidv7();
            const created = count === 1 ? now : Math.round(now - span + (span * i) / (count - 1));
            await bound.saveContent(
              {
                id,
                owner_user_id: userId,
                project_id: homes[i % homes.length] ?? null,
                type: "note",
                created_at: created,
                updated_at: created,
                crdt_doc: noteDoc({ text: `Note ${i + 1}` }),
              },
              { stamp: false },
            );
            noteIds.push(id);
          }
        });
      }

      const attachmentIds: string[] = [];
      const wanted = Math.min(seed.attachments ?? 0, noteIds.length);
      if (wanted > 0) {
        const files = attachmentFileCallbacks(await accountAttachmentsDir(userId), {
          makeFolder: "once",
          removeOnlyExisting: true,
        });
        const attachments = new AttachmentsRepository(db);
        for (let i = 0; i < wanted; i++) {
          const id = uuidv7();
          if (seed.images) {
            await files.writeAttachment(id, onePixelPng());
            await attachments.insertSynced({
              id,
              note_id: noteIds[i]!,
              mime_type: "image/png",
              width: 1,
              height: 1,
            });
          } else {
            await files.writeAttachment(id, new Uint8Array(seed.attachmentBytes ?? 1024).fill(i % 256));
            await attachments.insertSynced({
              id,
              note_id: noteIds[i]!,
              mime_type: "application/octet-stream",
            });
          }
          attachmentIds.push(id);
        }
      }

      await new Keychain(userId).setDataKey(keys.dataKey);
      await updateRegistry(new RegistryFile(), (registry) =>
        setRegistryActive(
          upsertRegistryAccount(registry, {
            user_id: userId,
            email: "",
            db_filename: dbFile,
            logged_in: true,
          }),
          userId,
        ),
      );
      return { userId, dbFile, noteIds, projectIds, attachmentIds };
    } finally {
      await closeDatabase();
    }
  });
}

/** The device has shown this version's release notes already: no "What's New" over the first screen. */
export function markReleaseNotesSeen(device: Pick<Device, "profile" | "services">): Promise<void> {
  return onDeviceProfile(device, () =>
    new DeviceSettingsFile().set("releaseNotesSeenVersion", clientAppVersion),
  );
}
