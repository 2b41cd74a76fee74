// What comes of one pulled note version before anything is written: whether its project is held
// here, which key generation opens it (the log line says), and its decrypted document state. A
// version that cannot be opened is unreadable; only a failing key-set look-up throws.
import type { NoteEntry } from "../../api/api-types";
import { logger } from "../../host/logger";
import { sameBytes } from "../../crypto/bytes";
import { envelopeEpoch } from "../../crypto/envelope";
import { keySetGeneration, keySetGenerations } from "../../crypto/keySet";
import { noteLabel } from "../../crypto/labels";
import type { KeySetCache } from "../keySetCache";
import type { SyncContext } from "../types";
import { taskSlicer } from "./taskYield";
import { asUnreadable, UnreadableVersionError } from "./unreadable";
import { pack, unpack, type OpenRequest } from "./versionWork";
import { inlineVersionWork, versionWork } from "./versionWorker";
import { WORKER_FROM } from "./versionWorkerPort";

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

/** A version whose key is at hand: its envelope is opened with the others of its run. */
interface Sealed {
  entry: NoteEntry;
  key: Uint8Array;
  owner: string;
}

/**
 * Chooses the key of the version's generation from its project's key set (the log line says
 * which), or parks or refuses the version.
 */
function keyFor(entry: NoteEntry, keySet: Uint8Array, ownUserId: string): OpenedVersion | Sealed {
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
  return { entry, key, owner: entry.owner_user_id ?? ownUserId };
}

/** One request for the envelopes: each distinct key once. */
function openRequest(sealed: readonly Sealed[]): OpenRequest {
  const keys: Uint8Array[] = [];
  const keyOf = new Uint16Array(sealed.length);
  sealed.forEach(({ key }, i) => {
    let at = keys.findIndex((k) => k === key || sameBytes(k, key));
    if (at < 0) at = keys.push(key) - 1;
    keyOf[i] = at;
  });
  return {
    keys,
    keyOf,
    envelopes: pack(sealed.map((s) => s.entry.encrypted_blob)),
    labels: sealed.map((s) => noteLabel(s.entry.note_id)),
  };
}

export async function openVersion(
  ctx: SyncContext,
  entry: NoteEntry,
  keys: ApplyKeys,
): Promise<OpenedVersion> {
  return (await openVersions(ctx, [entry], keys))[0]!;
}

/**
 * Opens the versions in order; each project is looked up once for them all. Their keys are chosen
 * here, one after another, letting the page's other work run between; their envelopes are opened
 * together, in a worker when there are many.
 */
export async function openVersions(
  ctx: SyncContext,
  entries: readonly NoteEntry[],
  keys: ApplyKeys,
): Promise<OpenedVersion[]> {
  const chosen: (OpenedVersion | Sealed)[] = [];
  const held: HeldProjects = new Map();
  const pause = taskSlicer();
  for (const entry of entries) {
    const paused = pause();
    if (paused) await paused;
    const projectId = entry.project_id ?? null;
    if (!held.has(projectId)) await lookUp(ctx, projectId, keys, held);
    const keySet = held.get(projectId)!;
    chosen.push(keySet === null ? { kind: "absent", entry } : keyFor(entry, keySet, keys.ownUserId));
  }
  const sealed = chosen.filter((c): c is Sealed => !("kind" in c));
  if (sealed.length === 0) return chosen as OpenedVersion[];
  const work = sealed.length >= WORKER_FROM ? versionWork() : inlineVersionWork;
  const { errors, opened } = await work.open(openRequest(sealed));
  const updates = unpack(opened);
  let at = 0;
  let update = 0;
  return chosen.map((c): OpenedVersion => {
    if ("kind" in c) return c;
    const error = errors[at++];
    const { entry, owner } = c;
    if (error !== null && error !== undefined) {
      return { kind: "unreadable", entry, error: new UnreadableVersionError(error) };
    }
    return { kind: "open", entry, update: updates[update++]!, owner };
  });
}
