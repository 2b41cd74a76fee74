// Bringing a whole project onto the device (a pushed project update, a new membership, the
// reconcile): its key set, a placeholder row until its metadata note arrives, its notes, and the
// user's profile note in it. Never throws: a broken project must not stop the pass.
import { errorMessage } from "../api/errors";
import { logger } from "../host/logger";
import type { ProjectRow } from "../db";
import { ensureProjectProfile } from "../docs/profileNotes";
import { defaultProjectColor } from "../docs/projectMeta";
import { hydrateProjectNotes } from "./projectHydration";
import { newerKeyFormatText, UnsupportedKeyFormatError, unwrapProjectKey } from "./projectKeys";
import { raise } from "./raise";
import type { SyncContext } from "./types";

export const LOADING_PROJECT_NAME = "Loading...";

/**
 * Deleted but not yet clean: the user is leaving it and the server's leave is still to be
 * confirmed. Loading it again would cancel the leave and bring its notes back.
 */
export function isBeingLeft(row: ProjectRow | undefined): boolean {
  return row !== undefined && row.deleted_locally === 1 && row.dirty === 1;
}

export async function loadProject(
  ctx: SyncContext,
  projectId: string,
  dataKeySet: Uint8Array,
  userId: string,
  hydrate = true,
): Promise<void> {
  const { api, db, projectsRepo, notesRepo } = ctx.deps;
  try {
    if (isBeingLeft(await projectsRepo.getByIdIncludingDeleted(projectId))) {
      logger.info(`sync.pullRemote: left project ${projectId} alone while it is being left`);
      return;
    }
    const reply = await api.getProjectKey(projectId);
    const keySet = await unwrapProjectKey(dataKeySet, reply.encrypted_project_key, projectId, userId);
    const upserted = await db.transaction(async (tx) => {
      const repo = projectsRepo.withTx(tx);
      // Read again inside the write: a leave may have begun while the key was fetched.
      if (isBeingLeft(await repo.getByIdIncludingDeleted(projectId))) return false;
      const now = Date.now();
      await repo.upsert({
        id: projectId,
        name: LOADING_PROJECT_NAME,
        color: defaultProjectColor,
        encryption_key: keySet,
        meta_note_id: reply.meta_note_id ?? null,
        created_at: now,
        updated_at: now,
      });
      await repo.markPushed(projectId);
      await repo.markClean(projectId);
      return true;
    });
    if (!upserted) {
      logger.info(`sync.pullRemote: left project ${projectId} alone while it is being left`);
      return;
    }
    if (hydrate) await hydrateProjectNotes(ctx, projectId);
    if ((await ensureProjectProfile(notesRepo, userId, projectId)) !== null) {
      logger.info(`sync: created project profile for ${projectId}`);
    }
    logger.info(`sync.pullRemote: upserted project ${projectId}`);
  } catch (err) {
    if (err instanceof UnsupportedKeyFormatError)
      raise(ctx.deps.events.syncError, newerKeyFormatText(projectId));
    logger.info(`sync.pullRemote: failed to handle project ${projectId}: ${errorMessage(err)}`);
  }
}
