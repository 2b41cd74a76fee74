// Making a reconcile plan: the server's manifest of the whole account against what the device
// holds, written as queue rows in one go so that a run can resume from them.
import type { SyncManifest } from "../../api/api-types";
import { logger } from "../../host/logger";
import { compareIds, type ReconcileNoteItem, type ReconcilePlan, type ReconcileProjectItem } from "../../db";
import { isBeingLeft } from "../loadProject";
import { republishPublicKey } from "../publicKey";
import type { SyncContext } from "../types";
import type { ReconcileSteps } from "./reconcileSteps";

/** A plan as the run that made it holds it: the note items as the queue would list them. */
export interface MadePlan extends ReconcilePlan {
  /** One per note, the lowest ids first. */
  noteItems: readonly ReconcileNoteItem[];
}

/** Everything a plan needs before it is written: the forced prelude, the manifest, the items. */
export async function makePlan(ctx: SyncContext, steps: ReconcileSteps, force: boolean): Promise<MadePlan> {
  const { api, attachmentsRepo, pendingKeyRepo } = ctx.deps;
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
  const noteItems = await planNoteItems(ctx, manifest, force);
  return {
    noteItems,
    noteRows: noteItems.map((n) => ({ noteId: n.entity_id, force, wasDirty: n.was_dirty === 1 })),
    projectItems,
    manifestNoteIds: manifest.notes.map((n) => n.note_id),
    total: noteItems.length,
  };
}

/**
 * Writes the plan (queue rows, manifest ids, the run marked planned) in one transaction. Nothing
 * after that transaction is waited for, so that a transaction queued behind it may wait for this.
 */
export function writePlan(ctx: SyncContext, plan: MadePlan): Promise<void> {
  return ctx.deps.reconcileRepo.expandPlan(plan).then(() => {
    void logger.info(`sync.reconcile: planned ${plan.total} notes, ${plan.projectItems.length} projects`);
  });
}

async function planNoteItems(
  ctx: SyncContext,
  manifest: SyncManifest,
  force: boolean,
): Promise<ReconcileNoteItem[]> {
  const { notesRepo } = ctx.deps;
  const live = new Set(await notesRepo.listAllIds());
  const clocks = await notesRepo.getAllClocks();
  const dirty = new Set((await notesRepo.getDirty()).map((d) => d.note_id));
  const items: ReconcileNoteItem[] = [];
  // A note the manifest lists twice is queued once, as it was first listed.
  const seen = new Set<string>();
  for (const { note_id, server_clock } of manifest.notes) {
    if (seen.has(note_id)) continue;
    seen.add(note_id);
    if (force || !live.has(note_id) || (clocks.get(note_id) ?? 0) < server_clock) {
      items.push({ entity_id: note_id, force: force ? 1 : 0, was_dirty: dirty.has(note_id) ? 1 : 0 });
    }
  }
  // The queue's order.
  return items.sort((a, b) => compareIds(a.entity_id, b.entity_id));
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
