// Making a reconcile plan: the server's manifest of the whole account against what the device
// holds, written as queue rows in one go so that a run can resume from them.
import type { SyncManifest } from "../../api/api-types";
import { logger } from "../../host/logger";
import type { ReconcileNotePlanRow, ReconcileProjectItem } from "../../db";
import { isBeingLeft } from "../loadProject";
import { republishPublicKey } from "../publicKey";
import type { SyncContext } from "../types";
import type { ReconcileSteps } from "./reconcileSteps";

export async function planReconcile(ctx: SyncContext, steps: ReconcileSteps, force: boolean): Promise<void> {
  const { api, attachmentsRepo, pendingKeyRepo, reconcileRepo } = ctx.deps;
  const manifest = await api.getManifest();
  const projectItems = await planProjectItems(ctx, manifest);
  // Parked versions are fetched again by the hydration, whatever key they waited for.
  await pendingKeyRepo.deleteAll();
  if (force) {
    await republishPublicKey(ctx);
    await steps.pushLocalChanges(ctx);
    await steps.pullRemote(ctx);
    // The downloads' hash check keeps intact files from being fetched again.
    await attachmentsRepo.markAllPendingDownload();
  }
  const noteRows = await planNoteRows(ctx, manifest, force);
  await reconcileRepo.expandPlan({
    noteRows,
    projectItems,
    manifestNoteIds: manifest.notes.map((n) => n.note_id),
    total: noteRows.length,
  });
  logger.info(`sync.reconcile: planned ${noteRows.length} notes, ${projectItems.length} projects`);
}

async function planNoteRows(
  ctx: SyncContext,
  manifest: SyncManifest,
  force: boolean,
): Promise<ReconcileNotePlanRow[]> {
  const { notesRepo } = ctx.deps;
  const live = new Set(await notesRepo.listAllIds());
  const clocks = await notesRepo.getAllClocks();
  const dirty = new Set((await notesRepo.getDirty()).map((d) => d.note_id));
  const rows: ReconcileNotePlanRow[] = [];
  for (const { note_id, server_clock } of manifest.notes) {
    if (force || !live.has(note_id) || (clocks.get(note_id) ?? 0) < server_clock) {
      rows.push({ noteId: note_id, force, wasDirty: dirty.has(note_id) });
    }
  }
  return rows;
}

async function planProjectItems(ctx: SyncContext, manifest: SyncManifest): Promise<ReconcileProjectItem[]> {
  const { projectsRepo } = ctx.deps;
  const listed = new Set(manifest.project_ids);
  const live = await projectsRepo.listAll();
  const items: ReconcileProjectItem[] = live
    .filter((p) => p.server_pushed_at !== null && !listed.has(p.id))
    .map((p) => ({ kind: "project_purge", entity_id: p.id }));
  const held = new Set(live.map((p) => p.id));
  for (const id of manifest.project_ids) {
    if (held.has(id) || isBeingLeft(await projectsRepo.getByIdIncludingDeleted(id))) continue;
    items.push({ kind: "project_load", entity_id: id });
  }
  return items;
}
