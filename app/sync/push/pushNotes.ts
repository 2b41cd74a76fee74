// Sending every dirty note: deletions one by one, all other notes as whole sealed documents in
// one batch. A note whose update cannot be built is logged and left dirty, so one broken note
// never holds back the rest; a failing batch request ends the pass.
import type { PushResult, PushUpdate } from "../../api/api-types";
import { errorMessage, HttpError } from "../../api/errors";
import { logger } from "../../api/logger";
import { encryptEnvelope } from "../../crypto/envelope";
import { noteLabel } from "../../crypto/labels";
import type { DirtyNoteRow, NoteRow, NoteType } from "../../db";
import { softDeleteNote } from "../../stores/softDeleteNote";
import { newestKey, resolveKeySet } from "../projectKeys";
import type { SyncEngineDeps } from "../types";

export interface PushedNotes {
  /** Plain notes the server accepted. */
  accepted: string[];
  /** A project metadata note went up. */
  metaPushed: boolean;
  /** Notes refused because the server holds a version newer than the one they were based on. */
  conflicts: string[];
}

interface Sent {
  noteId: string;
  dirtyAt: number | null;
  type: NoteType;
}

export async function buildPushUpdate(
  deps: SyncEngineDeps,
  note: NoteRow,
  ownUserId: string,
  dataKeySet: Uint8Array,
): Promise<PushUpdate> {
  const { key, epoch } = newestKey(await resolveKeySet(deps.projectsRepo, note.project_id, dataKeySet));
  return {
    note_id: note.id,
    encrypted_blob: await encryptEnvelope(key, note.crdt_doc, noteLabel(note.id), epoch),
    owner_user_id: ownUserId,
    project_id: note.project_id ?? undefined,
    type: note.type === "note" ? undefined : note.type,
    created_at: note.created_at,
    last_seen_clock: note.server_clock ?? undefined,
  };
}

/** Sends the dirty notes, or of them only those in `only`. */
export async function pushPendingNotes(
  deps: SyncEngineDeps,
  ownUserId: string,
  dataKeySet: Uint8Array,
  only?: ReadonlySet<string>,
): Promise<PushedNotes> {
  const pushed: PushedNotes = { accepted: [], metaPushed: false, conflicts: [] };
  const updates: PushUpdate[] = [];
  const sent: Sent[] = [];
  for (const dirty of await deps.notesRepo.getDirty()) {
    if (only && !only.has(dirty.note_id)) continue;
    const note = await deps.notesRepo.getByIdIncludingDeleted(dirty.note_id);
    if (!note) continue;
    if (note.deleted_locally) {
      await pushNoteDeletion(deps, dirty);
      continue;
    }
    try {
      updates.push(await buildPushUpdate(deps, note, ownUserId, dataKeySet));
      sent.push({ noteId: note.id, dirtyAt: dirty.dirty_at, type: note.type });
    } catch (err) {
      logger.info(`sync.pushPending: cannot build update for ${note.id}: ${errorMessage(err)}`);
    }
  }
  if (updates.length === 0) return pushed;
  logger.info(`sync.pushPending: pushing ${updates.length} notes`);
  const { results } = await deps.api.push({ updates });
  for (let i = 0; i < sent.length; i++) await applyResult(deps, sent[i]!, results[i], pushed);
  return pushed;
}

async function applyResult(
  deps: SyncEngineDeps,
  sent: Sent,
  result: PushResult | undefined,
  pushed: PushedNotes,
): Promise<void> {
  if (result && "status" in result && result.status === "ok") {
    await deps.notesRepo.markClean(sent.noteId, result.server_clock, sent.dirtyAt);
    if (sent.type === "project_meta") pushed.metaPushed = true;
    else if (sent.type !== "user_profile") pushed.accepted.push(sent.noteId);
    return;
  }
  const error = result && "error" in result ? result.error : undefined;
  if (error?.code === "note_deleted") {
    await deps.db.transaction(async (tx) => {
      const notesRepo = deps.notesRepo.withTx(tx);
      await softDeleteNote(sent.noteId, {
        notesRepo,
        attachmentsRepo: deps.attachmentsRepo.withTx(tx),
        pendingKeyRepo: deps.pendingKeyRepo.withTx(tx),
      });
      await notesRepo.clearSyncState(sent.noteId);
    });
    logger.info(`sync.pushPending: note ${sent.noteId} deleted on server, deleted locally`);
    return;
  }
  if (error?.code === "conflict") pushed.conflicts.push(sent.noteId);
  logger.info(`sync.pushPending: error for ${sent.noteId}: ${error?.message ?? "no result"}`);
}

async function pushNoteDeletion(deps: SyncEngineDeps, dirty: DirtyNoteRow): Promise<void> {
  const noteId = dirty.note_id;
  if (dirty.server_clock === null) {
    await deps.notesRepo.clearSyncState(noteId);
    logger.info(`sync.pushPending: cleaned never-pushed deleted note ${noteId}`);
    return;
  }
  try {
    await deps.api.deleteNote(noteId);
    await deps.notesRepo.clearSyncState(noteId);
    logger.info(`sync.pushPending: deleted note ${noteId}`);
  } catch (err) {
    if (err instanceof HttpError && err.status === 404) {
      await deps.notesRepo.clearSyncState(noteId);
      logger.info(`sync.pushPending: note ${noteId} already deleted (404), marked clean`);
      return;
    }
    logger.info(`sync.pushPending: delete failed for ${noteId}: ${errorMessage(err)}`);
  }
}
