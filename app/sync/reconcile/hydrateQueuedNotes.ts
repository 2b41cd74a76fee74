// The note items of a reconcile plan, worked off in chunks of the lowest ids. Each item leaves the
// queue as soon as it is done, so a run cut short resumes with what is left and its progress.
import { errorMessage } from "../../api/errors";
import { logger } from "../../api/logger";
import type { ChangeTracker } from "../changeTracker";
import { HYDRATE_CHUNK } from "../projectHydration";
import type { SyncContext } from "../types";
import type { ReconcileSteps, RunProgress } from "./reconcileSteps";

export async function hydrateQueuedNotes(
  ctx: SyncContext,
  steps: ReconcileSteps,
  tracker: ChangeTracker,
  progress: RunProgress,
  total: number,
  dataKeySet: Uint8Array,
  userId: string,
): Promise<void> {
  const { api, notesRepo, reconcileRepo, syncStore } = ctx.deps;
  const report = async () => {
    const hydrated = total - (await reconcileRepo.countPendingNotes());
    syncStore.operations.setNotesProgress({ hydrated, total });
  };
  await report();
  for (;;) {
    const chunk = await reconcileRepo.getPendingNoteChunk(HYDRATE_CHUNK);
    if (chunk.length === 0) break;
    const { entries } = await api.hydrate({ note_ids: chunk.map((item) => item.entity_id) });
    const byId = new Map(entries.map((entry) => [entry.note_id, entry]));
    for (const item of chunk) {
      const entry = byId.get(item.entity_id);
      if (entry) {
        try {
          tracker.recordCrdtResult(await steps.applyNoteEntry(ctx, entry, dataKeySet, userId), entry);
        } catch (err) {
          logger.info(`sync.reconcile: failed to hydrate note ${item.entity_id}: ${errorMessage(err)}`);
        }
        // Its local edits were merged, not sent: they still have to go up.
        if (item.was_dirty === 1) await notesRepo.markDirty(item.entity_id);
      }
      await reconcileRepo.deleteItem("note", item.entity_id);
      await progress.completed();
    }
    await report();
  }
}
