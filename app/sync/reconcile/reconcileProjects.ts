// The project items of a reconcile plan: projects the server no longer lists come off the device,
// listed ones the device lacks are loaded (their notes follow as note items).
import { logger } from "../../host/logger";
import type { ChangeTracker } from "../changeTracker";
import { loadProject } from "../loadProject";
import { purgeProjectLocally } from "../localPurge";
import type { SyncContext } from "../types";
import type { RunProgress } from "./reconcileSteps";

export async function runProjectItems(
  ctx: SyncContext,
  tracker: ChangeTracker,
  progress: RunProgress,
  dataKeySet: Uint8Array,
  userId: string,
): Promise<void> {
  const { reconcileRepo } = ctx.deps;
  for (const item of await reconcileRepo.getProjectItems()) {
    if (item.kind === "project_purge") {
      for (const noteId of await purgeProjectLocally(ctx, item.entity_id)) {
        tracker.untrack(noteId);
        tracker.addDeleted(noteId);
      }
      logger.info(`sync.reconcile: purged project ${item.entity_id}`);
    } else {
      await loadProject(ctx, item.entity_id, dataKeySet, userId, false);
      logger.info(`sync.reconcile: loaded project ${item.entity_id}`);
    }
    await reconcileRepo.deleteItem(item.kind, item.entity_id);
    await progress.completed();
  }
}
