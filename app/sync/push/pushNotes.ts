// Sending every dirty note: deletions one by one, all other notes as whole sealed documents in
// one batch, read in a few statements and marked clean in one per thousand. A note whose update
// cannot be built is logged and left dirty, so one broken note never holds back the rest; a
// failing batch request ends the pass.
import type { PushResult, PushUpdate } from "../../api/api-types";
import { errorMessage, HttpError } from "../../api/errors";
import { logger } from "../../host/logger";
import { encryptEnvelope } from "../../crypto/envelope";
import { noteLabel } from "../../crypto/labels";
import { markCleanMany, readDirtyNotes, type CleanMark, type DirtyNote, type NoteType } from "../../db";
import { softDeleteNote } from "../../db/softDeleteNote";
import type { KeySetCache } from "../keySetCache";
import { newestKey } from "../projectKeys";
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

async function buildPushUpdate(
  note: DirtyNote,
  ownUserId: string,
  keySets: KeySetCache,
): Promise<PushUpdate> {
  const { key, epoch } = newestKey(await keySets.get(note.project_id));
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
  keySets: KeySetCache,
  only?: ReadonlySet<string>,
): Promise<PushedNotes> {
  const pushed: PushedNotes = { accepted: [], metaPushed: false, conflicts: [] };
  const updates: PushUpdate[] = [];
  const sent: Sent[] = [];
  for (const note of await readDirtyNotes(deps.db)) {
    if (only && !only.has(note.id)) continue;
    if (note.deleted_locally) {
      await pushNoteDeletion(deps, note);
      continue;
    }
    try {
      updates.push(await buildPushUpdate(note, ownUserId, keySets));
      sent.push({ noteId: note.id, dirtyAt: note.dirty_at, type: note.type });
    } catch (err) {
      logger.info(`sync.pushPending: cannot build update for ${note.id}: ${errorMessage(err)}`);
    }
  }
  if (updates.length === 0) return pushed;
  logger.info(`sync.pushPending: pushing ${updates.length} notes`);
  const { results } = await deps.api.push({ updates });
  const accepted: CleanMark[] = [];
  for (let i = 0; i < sent.length; i++) {
    const note = sent[i]!;
    const result = results[i];
    if (result && "status" in result && result.status === "ok") {
      accepted.push({ noteId: note.noteId, serverClock: result.server_clock, dirtyAt: note.dirtyAt });
      if (note.type === "project_meta") pushed.metaPushed = true;
      else if (note.type !== "user_profile") pushed.accepted.push(note.noteId);
    } else await applyRefusal(deps, note, result, pushed);
  }
  await markCleanMany(deps.db, accepted);
  return pushed;
}

async function applyRefusal(
  deps: SyncEngineDeps,
  sent: Sent,
  result: PushResult | undefined,
  pushed: PushedNotes,
): Promise<void> {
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

async function pushNoteDeletion(deps: SyncEngineDeps, dirty: DirtyNote): Promise<void> {
  const noteId = dirty.id;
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
