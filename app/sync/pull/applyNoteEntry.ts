// Applying one note version (from the pull, a drain of parked versions or a hydration): pick the
// key generation its envelope names, park it when that generation is not held yet, else open it
// and merge it into the local row by its note type.
import type { NoteEntry } from "../../api/api-types";
import { logger } from "../../api/logger";
import { encodeWire, type WireValue } from "../../api/wire";
import { decryptEnvelope, envelopeEpoch } from "../../crypto/envelope";
import { keySetGeneration, keySetGenerations } from "../../crypto/keySet";
import { noteLabel } from "../../crypto/labels";
import type { ApplyResult } from "../changeTracker";
import { resolveKeySet } from "../projectKeys";
import type { SyncContext } from "../types";
import { applyAttachmentLists } from "./attachmentLists";
import {
  saveMergedNote,
  saveMergedProfile,
  saveMergedProjectMeta,
  type MergeInput,
} from "./mergeRemoteUpdate";
import { readable } from "./unreadable";

/**
 * Throws `UnreadableVersionError` when the version cannot be opened or read; any other failure
 * (a database write) is thrown as it is.
 */
export async function applyNoteEntry(
  ctx: SyncContext,
  entry: NoteEntry,
  dataKeySet: Uint8Array,
  ownUserId: string,
): Promise<ApplyResult> {
  const { projectsRepo, pendingKeyRepo, db } = ctx.deps;
  const projectId = entry.project_id ?? null;
  if (projectId !== null && !(await projectsRepo.getById(projectId))) return "added";

  const keySet = await resolveKeySet(projectsRepo, projectId, dataKeySet);
  const epoch = await readable(() => envelopeEpoch(entry.encrypted_blob));
  const key = keySetGeneration(keySet, epoch);
  const where = projectId === null ? "personal" : `project ${projectId}`;
  const outcome = key === null ? "MISSING -> awaiting key" : "have key -> decrypting";
  logger.info(
    `sync.pullRemote: note ${entry.note_id} ${where} blob epoch=${epoch}, ` +
      `generations held=${keySetGenerations(keySet)}, ${outcome}`,
  );
  if (key === null) {
    const parked = encodeWire(entry as unknown as WireValue);
    await db.transaction((tx) =>
      pendingKeyRepo.withTx(tx).upsert({
        note_id: entry.note_id,
        project_id: projectId,
        epoch,
        entry: parked,
        created_at: Date.now(),
      }),
    );
    return "awaiting_key";
  }

  const update = await readable(() => decryptEnvelope(key, entry.encrypted_blob, noteLabel(entry.note_id)));
  const input: MergeInput = { entry, update, owner: entry.owner_user_id ?? ownUserId };
  const type = entry.note_type ?? "note";
  if (type === "project_meta" && projectId !== null) {
    await saveMergedProjectMeta(ctx, input, projectId);
    return "project_meta";
  }
  if (type === "user_profile") {
    await saveMergedProfile(ctx, input);
    return "user_profile";
  }
  if (type === "note" || type === "project_meta") {
    const existed = await saveMergedNote(ctx, input);
    await applyAttachmentLists(ctx, entry);
    return existed ? "updated" : "added";
  }
  logger.info(`sync.pullRemote: ignoring unknown note_type ${JSON.stringify(type)} for ${entry.note_id}`);
  return "added";
}
