// Taking a project, or one note, off the device without telling the server. The rows always go;
// an attachment file that cannot be deleted is only logged, so it never keeps its rows alive.
import { errorMessage } from "../api/errors";
import { logger } from "../host/logger";
import type { SyncContext } from "./types";

async function deleteFiles(ctx: SyncContext, attachmentIds: readonly string[], site: string): Promise<void> {
  for (const id of attachmentIds) {
    try {
      await ctx.deps.deleteAttachment(id);
    } catch (err) {
      logger.info(`sync.${site}: failed to delete attachment file ${id}: ${errorMessage(err)}`);
    }
  }
}

/**
 * Removes the project's notes (deleted ones too) and its leaving copies with their attachments
 * and parked entries; the project row stays, deleted and clean, with its key set. Answers the
 * ids of the notes removed.
 */
export async function purgeProjectLocally(ctx: SyncContext, projectId: string): Promise<string[]> {
  const { db, notesRepo, attachmentsRepo, projectsRepo, pendingKeyRepo } = ctx.deps;
  const noteIds = [
    ...new Set([
      ...(await notesRepo.listIdsInProject(projectId)),
      ...(await notesRepo.listLeavingIds(projectId)),
    ]),
  ];
  if (noteIds.length > 0) {
    await deleteFiles(ctx, await attachmentsRepo.listIdsByNoteIds(noteIds), "purgeProjectLocally");
  }
  await db.transaction(async (tx) => {
    if (noteIds.length > 0) {
      await attachmentsRepo.withTx(tx).deleteByNoteIds(noteIds);
      const notes = notesRepo.withTx(tx);
      await notes.deleteAllInProject(projectId);
      await notes.deleteLeaving(projectId);
    }
    const projects = projectsRepo.withTx(tx);
    await projects.softDelete(projectId);
    await projects.markClean(projectId);
    await pendingKeyRepo.withTx(tx).deleteByProject(projectId);
  });
  return noteIds;
}

/** Removes one note with its attachments (files and rows) and its parked entry. */
export async function purgeNoteLocally(ctx: SyncContext, noteId: string): Promise<void> {
  const { db, notesRepo, attachmentsRepo, pendingKeyRepo } = ctx.deps;
  await deleteFiles(ctx, await attachmentsRepo.listIdsByNoteIds([noteId]), "purgeNoteLocally");
  await db.transaction(async (tx) => {
    await attachmentsRepo.withTx(tx).deleteByNoteId(noteId);
    await notesRepo.withTx(tx).deleteById(noteId);
    await pendingKeyRepo.withTx(tx).delete(noteId);
  });
}
