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
  // Nothing of this run writes notes before they are planned unless it is forced: what the device
  // holds is read while the manifest is on its way. A forced run pushes and pulls first.
  const early = force ? undefined : heldNotes(ctx);
  early?.catch(() => undefined);
  const manifest = await api.getManifest();
  const [projectItems] = await Promise.all([
    planProjectItems(ctx, manifest),
    // Parked versions are fetched again by the hydration, whatever key they waited for.
    pendingKeyRepo.deleteAll(),
  ]);
  if (force) {
    await republishPublicKey(ctx);
    await steps.pushLocalChanges(ctx);
    await steps.pullRemote(ctx);
    // The downloads' hash check keeps intact files from being fetched again.
    await attachmentsRepo.markAllPendingDownload();
  }
  const listed = listedOnce(manifest);
  const noteItems = planNoteItems(listed, await (early ?? heldNotes(ctx)), force);
  return {
    noteItems,
    noteRows: noteItems.map((n) => ({ noteId: n.entity_id, force, wasDirty: n.was_dirty === 1 })),
    projectItems,
    manifestNoteIds: listed.map((n) => n.note_id),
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

/** What the device holds of its notes, as the plan compares it with the manifest. */
interface HeldNotes {
  live: ReadonlySet<string>;
  clocks: ReadonlyMap<string, number>;
  dirty: ReadonlySet<string>;
}

async function heldNotes(ctx: SyncContext): Promise<HeldNotes> {
  const { notesRepo } = ctx.deps;
  const [ids, clocks, dirty] = await Promise.all([
    notesRepo.listAllIds(),
    notesRepo.getAllClocks(),
    notesRepo.getDirty(),
  ]);
  return { live: new Set(ids), clocks, dirty: new Set(dirty.map((d) => d.note_id)) };
}

/**
 * The manifest's notes once each, as each was first listed, in the queue's order: sorted once
 * here, the note items and the manifest's ids are written in this order without another sort.
 */
function listedOnce(manifest: SyncManifest): SyncManifest["notes"] {
  const seen = new Set<string>();
  const listed = manifest.notes.filter((n) => !seen.has(n.note_id) && seen.add(n.note_id));
  return listed.sort((a, b) => compareIds(a.note_id, b.note_id));
}

function planNoteItems(
  listed: SyncManifest["notes"],
  { live, clocks, dirty }: HeldNotes,
  force: boolean,
): ReconcileNoteItem[] {
  const items: ReconcileNoteItem[] = [];
  for (const { note_id, server_clock } of listed) {
    if (force || !live.has(note_id) || (clocks.get(note_id) ?? 0) < server_clock) {
      items.push({ entity_id: note_id, force: force ? 1 : 0, was_dirty: dirty.has(note_id) ? 1 : 0 });
    }
  }
  return items;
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
