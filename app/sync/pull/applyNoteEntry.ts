// Applying one note version (a pull entry of its own, a parked version, a hydrated metadata or
// profile note): pick the key generation its envelope names, park it when that generation is not
// held yet, else open it and merge it into the local row by its note type. Plain notes take the
// same road as a batch of them, so every path reads a version by one rule.
import type { NoteEntry } from "../../api/api-types";
import { logger } from "../../host/logger";
import type { ApplyResult } from "../changeTracker";
import { KeySetCache } from "../keySetCache";
import type { SyncContext } from "../types";
import { saveMergedProfile, saveMergedProjectMeta } from "./mergeRemoteUpdate";
import { openVersion, type ApplyKeys } from "./openVersion";
import { isPlainNoteVersion, writeVersions } from "./writeVersions";

/**
 * Throws `UnreadableVersionError` when the version cannot be opened or read; any other failure
 * (a database write) is thrown as it is.
 */
export async function applyNoteEntry(
  ctx: SyncContext,
  entry: NoteEntry,
  dataKeySet: Uint8Array,
  ownUserId: string,
  keySets = new KeySetCache(ctx.deps.projectsRepo, dataKeySet),
): Promise<ApplyResult> {
  return applyOneVersion(ctx, entry, { keySets, ownUserId });
}

export async function applyOneVersion(
  ctx: SyncContext,
  entry: NoteEntry,
  keys: ApplyKeys,
): Promise<ApplyResult> {
  const opened = await openVersion(ctx, entry, keys);
  if (opened.kind !== "open" || isPlainNoteVersion(entry)) {
    const [outcome] = await writeVersions(ctx, [opened]);
    if ("unreadable" in outcome!) throw outcome.unreadable;
    return outcome!.result;
  }
  const projectId = entry.project_id ?? null;
  const type = entry.note_type;
  if (type === "project_meta" && projectId !== null) {
    await saveMergedProjectMeta(ctx, opened, projectId);
    return "project_meta";
  }
  if (type === "user_profile") {
    await saveMergedProfile(ctx, opened);
    return "user_profile";
  }
  logger.info(`sync.pullRemote: ignoring unknown note_type ${JSON.stringify(type)} for ${entry.note_id}`);
  return "added";
}
