// Sending project creations and leaves. A project's own changes travel as its metadata note; here
// only its existence on the server changes. A refused leave gives the project back to the user.
import type { CreateProjectRequest } from "../../api/api-types";
import { errorMessage, HttpError } from "../../api/errors";
import { logger } from "../../host/logger";
import { wrapUnderDataKey } from "../../crypto/dataKey";
import { encryptEnvelope } from "../../crypto/envelope";
import { noteLabel, projectKeyLabel } from "../../crypto/labels";
import type { ProjectRow } from "../../db";
import { purgeProjectLocally } from "../localPurge";
import { newestKey } from "../projectKeys";
import { raise } from "../raise";
import type { SyncContext } from "../types";

const LOG = "sync.pushPendingProjects";

export async function pushPendingProjects(
  ctx: SyncContext,
  ownUserId: string,
  dataKeySet: Uint8Array,
): Promise<void> {
  for (const project of await ctx.deps.projectsRepo.getDirty()) {
    if (project.deleted_locally) await leaveProject(ctx, project, ownUserId);
    else if (project.server_pushed_at !== null) await ctx.deps.projectsRepo.markClean(project.id);
    else await createProject(ctx, project, ownUserId, dataKeySet);
  }
}

async function leaveProject(ctx: SyncContext, project: ProjectRow, ownUserId: string): Promise<void> {
  const { deps } = ctx;
  if (project.server_pushed_at === null) {
    await deps.projectsRepo.markClean(project.id);
    logger.info(`${LOG}: cleaned never-pushed deleted project ${project.id}`);
    return;
  }
  try {
    await deps.api.removeMember(project.id, ownUserId);
  } catch (err) {
    logger.info(`${LOG}: leave failed for ${project.id}: ${errorMessage(err)}`);
    if (!(err instanceof HttpError) || err.status >= 500) return;
    if (err.status !== 404) {
      await restoreRefusedLeave(ctx, project.id, err.message);
      return;
    }
  }
  await purgeProjectLocally(ctx, project.id);
  logger.info(`${LOG}: left project ${project.id}`);
}

async function restoreRefusedLeave(ctx: SyncContext, projectId: string, message: string): Promise<void> {
  const { deps } = ctx;
  const moved = await deps.db.transaction(async (tx) => {
    await deps.projectsRepo.withTx(tx).restore(projectId);
    const ids = await deps.notesRepo.withTx(tx).moveBackFromLeaving(projectId);
    const reconcile = deps.reconcileRepo.withTx(tx);
    if (!(await reconcile.hasPending())) await reconcile.enqueuePlan({ force: false });
    return ids;
  });
  ctx.reconcileRequested = true;
  if (moved.length > 0) raise(deps.events.notesChanged, { added: moved });
  raise(deps.events.projectsChanged, undefined);
  raise(deps.events.syncError, `Failed to leave project: ${message}. It has been restored.`);
}

async function createProject(
  ctx: SyncContext,
  project: ProjectRow,
  ownUserId: string,
  dataKeySet: Uint8Array,
): Promise<void> {
  const { deps } = ctx;
  const meta = project.meta_note_id
    ? await deps.notesRepo.getByIdIncludingDeleted(project.meta_note_id)
    : undefined;
  if (!project.meta_note_id || !meta) {
    logger.info(`${LOG}: meta note ${project.meta_note_id} not found for project ${project.id}`);
    return;
  }
  try {
    const projectKey = newestKey(project.encryption_key);
    const request: CreateProjectRequest = {
      project_id: project.id,
      meta_note_id: meta.id,
      encrypted_project_key: await wrapUnderDataKey(
        dataKeySet,
        project.encryption_key,
        projectKeyLabel(project.id, ownUserId),
      ),
      encrypted_metadata: await encryptEnvelope(
        projectKey.key,
        meta.crdt_doc,
        noteLabel(meta.id),
        projectKey.epoch,
      ),
    };
    await deps.api.createProject(request);
    await deps.db.transaction(async (tx) => {
      // The server holds the metadata as read above; an edit made since stays dirty.
      await deps.notesRepo.withTx(tx).recordSynced(meta.id, 0, meta.dirty_at);
      await deps.projectsRepo.withTx(tx).markCreated(project.id);
    });
    logger.info(`${LOG}: pushed project ${project.id}`);
  } catch (err) {
    if (err instanceof HttpError && err.status === 409) {
      await deps.projectsRepo.markCreated(project.id);
      logger.info(`${LOG}: project ${project.id} already exists (409), marked clean`);
      return;
    }
    logger.info(`${LOG}: failed for ${project.id}: ${errorMessage(err)}`);
  }
}
