// What comes of one pulled note version before anything is written: whether its project is held
// here, which key generation opens it (the log line says), and its decrypted document state. A
// version that cannot be opened is unreadable; only a failing key-set look-up throws.
import type { NoteEntry } from "../../api/api-types";
import { logger } from "../../host/logger";
import { decryptEnvelope, decryptEnvelopeNow, envelopeEpoch } from "../../crypto/envelope";
import { keySetGeneration, keySetGenerations } from "../../crypto/keySet";
import { noteLabel } from "../../crypto/labels";
import type { KeySetCache } from "../keySetCache";
import type { SyncContext } from "../types";
import { taskSlicer } from "./taskYield";
import { asUnreadable, type UnreadableVersionError } from "./unreadable";

/** What applying note versions needs: the step's key sets and the own user id. */
export interface ApplyKeys {
  keySets: KeySetCache;
  ownUserId: string;
}

export type OpenedVersion =
  /** Its project is not a live local project: nothing is stored. */
  | { kind: "absent"; entry: NoteEntry }
  /** Its key generation is not held yet: it waits in the parked table. */
  | { kind: "park"; entry: NoteEntry; epoch: number }
  | { kind: "open"; entry: NoteEntry; update: Uint8Array; owner: string }
  | { kind: "unreadable"; entry: NoteEntry; error: UnreadableVersionError };

/**
 * The key set of each project a run of versions names (null for a project that is not a live
 * local project), by id, and the data-key set under null; asked once for the run: no version of
 * it changes a project (whatever can comes as an entry of its own, between runs).
 */
type HeldProjects = Map<string | null, Uint8Array | null>;

/** Puts in `held` the set that opens the project's notes, or null when it is not held here. */
async function lookUp(
  ctx: SyncContext,
  projectId: string | null,
  keys: ApplyKeys,
  held: HeldProjects,
): Promise<void> {
  const live = projectId === null || (await ctx.deps.projectsRepo.getById(projectId)) !== undefined;
  held.set(projectId, live ? await keys.keySets.get(projectId) : null);
}

/**
 * Opens the version with its project's key set. The envelope is opened at once unless it must
 * wait for the cipher to load; only then is the answer a promise.
 */
function openWith(
  entry: NoteEntry,
  keySet: Uint8Array,
  ownUserId: string,
): OpenedVersion | Promise<OpenedVersion> {
  const projectId = entry.project_id ?? null;
  let epoch: number;
  try {
    epoch = envelopeEpoch(entry.encrypted_blob);
  } catch (err) {
    return { kind: "unreadable", entry, error: asUnreadable(err) };
  }
  // A key set that cannot be read is not the version's fault: it throws.
  const key = keySetGeneration(keySet, epoch);
  const where = projectId === null ? "personal" : `project ${projectId}`;
  const outcome = key === null ? "MISSING -> awaiting key" : "have key -> decrypting";
  logger.info(
    `sync.pullRemote: note ${entry.note_id} ${where} blob epoch=${epoch}, ` +
      `generations held=${keySetGenerations(keySet)}, ${outcome}`,
  );
  if (key === null) return { kind: "park", entry, epoch };
  const owner = entry.owner_user_id ?? ownUserId;
  const label = noteLabel(entry.note_id);
  try {
    const update = decryptEnvelopeNow(key, entry.encrypted_blob, label);
    if (update !== undefined) return { kind: "open", entry, update, owner };
  } catch (err) {
    return { kind: "unreadable", entry, error: asUnreadable(err) };
  }
  return decryptEnvelope(key, entry.encrypted_blob, label).then(
    (update): OpenedVersion => ({ kind: "open", entry, update, owner }),
    (err: unknown): OpenedVersion => ({ kind: "unreadable", entry, error: asUnreadable(err) }),
  );
}

/** Opens the version with its project's key set from `held`, looked up there first when missing. */
function openHeld(
  ctx: SyncContext,
  entry: NoteEntry,
  keys: ApplyKeys,
  held: HeldProjects,
): OpenedVersion | Promise<OpenedVersion> {
  const projectId = entry.project_id ?? null;
  const keySet = held.get(projectId);
  if (keySet === undefined) {
    return lookUp(ctx, projectId, keys, held).then(() => openHeld(ctx, entry, keys, held));
  }
  if (keySet === null) return { kind: "absent", entry };
  return openWith(entry, keySet, keys.ownUserId);
}

export async function openVersion(
  ctx: SyncContext,
  entry: NoteEntry,
  keys: ApplyKeys,
): Promise<OpenedVersion> {
  return openHeld(ctx, entry, keys, new Map());
}

/**
 * Opens the versions one after another, in order, letting the page's other work run between; each
 * project is looked up once for them all. A version whose project and envelope need nothing more
 * awaits nothing: on a pull of thousands of small notes each await is a cost of its own.
 */
export async function openVersions(
  ctx: SyncContext,
  entries: readonly NoteEntry[],
  keys: ApplyKeys,
): Promise<OpenedVersion[]> {
  const opened: OpenedVersion[] = [];
  const held: HeldProjects = new Map();
  const pause = taskSlicer();
  for (const entry of entries) {
    const paused = pause();
    if (paused) await paused;
    const version = openHeld(ctx, entry, keys, held);
    opened.push(version instanceof Promise ? await version : version);
  }
  return opened;
}
