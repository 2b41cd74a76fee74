// What comes of one pulled note version before anything is written: whether its project is held
// here, which key generation opens it (the log line says), and its decrypted document state. A
// version that cannot be opened is unreadable; only a failing key-set look-up throws.
import type { NoteEntry } from "../../api/api-types";
import { logger } from "../../host/logger";
import { decryptEnvelope, envelopeEpoch } from "../../crypto/envelope";
import { keySetGeneration, keySetGenerations } from "../../crypto/keySet";
import { noteLabel } from "../../crypto/labels";
import type { KeySetCache } from "../keySetCache";
import type { SyncContext } from "../types";
import { taskSlicer } from "./taskYield";
import { readable, UnreadableVersionError } from "./unreadable";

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
 * Whether each project is a live local project, by id, asked once for a run of versions: no
 * version of it changes a project (whatever can comes as an entry of its own, between runs).
 */
export type HeldProjects = Map<string, boolean>;

export async function openVersion(
  ctx: SyncContext,
  entry: NoteEntry,
  keys: ApplyKeys,
  held: HeldProjects = new Map(),
): Promise<OpenedVersion> {
  const projectId = entry.project_id ?? null;
  if (projectId !== null) {
    let live = held.get(projectId);
    if (live === undefined) {
      live = (await ctx.deps.projectsRepo.getById(projectId)) !== undefined;
      held.set(projectId, live);
    }
    if (!live) return { kind: "absent", entry };
  }
  const keySet = await keys.keySets.get(projectId);
  try {
    const epoch = await readable(() => envelopeEpoch(entry.encrypted_blob));
    const key = keySetGeneration(keySet, epoch);
    const where = projectId === null ? "personal" : `project ${projectId}`;
    const outcome = key === null ? "MISSING -> awaiting key" : "have key -> decrypting";
    logger.info(
      `sync.pullRemote: note ${entry.note_id} ${where} blob epoch=${epoch}, ` +
        `generations held=${keySetGenerations(keySet)}, ${outcome}`,
    );
    if (key === null) return { kind: "park", entry, epoch };
    const update = await readable(() => decryptEnvelope(key, entry.encrypted_blob, noteLabel(entry.note_id)));
    return { kind: "open", entry, update, owner: entry.owner_user_id ?? keys.ownUserId };
  } catch (err) {
    if (!(err instanceof UnreadableVersionError)) throw err;
    return { kind: "unreadable", entry, error: err };
  }
}

/**
 * Opens the versions one after another, in order, letting the page's other work run between; each
 * project is looked up once for them all.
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
    await pause();
    opened.push(await openVersion(ctx, entry, keys, held));
  }
  return opened;
}
