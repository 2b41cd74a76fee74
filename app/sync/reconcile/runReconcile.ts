// One run of the stored reconcile plan, on the engine's work chain: it makes the plan when none is
// made yet, works off the project items and the note items, sweeps what the server does not list,
// and for a forced plan catches up with a full pass. A failing step leaves the plan stored for the
// next run; a plan whose runs keep completing nothing is given up.
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { ChangeTracker, emitNotesChanged } from "../changeTracker";
import { KeySetCache } from "../keySetCache";
import { tryRefetchProjectKey } from "../projectKeys";
import { raise } from "../raise";
import type { SyncContext } from "../types";
import { hydrateQueuedNotes } from "./hydrateQueuedNotes";
import { planReconcile } from "./planReconcile";
import { RunProgress, type ReconcileSteps } from "./reconcileSteps";
import { runProjectItems } from "./reconcileProjects";
import { sweepUnlisted } from "./sweepUnlisted";

export const MAX_RECONCILE_ATTEMPTS = 5;

export async function runReconcile(ctx: SyncContext, steps: ReconcileSteps): Promise<void> {
  const { deps } = ctx;
  const { accountRepo, reconcileRepo, projectsRepo, syncStore } = deps;
  const dataKeySet = accountRepo.getDataKey();
  if (dataKeySet === null) return;
  const account = await accountRepo.get();
  if (!account || !(await reconcileRepo.hasPending())) return;
  const userId = account.user_id;
  const phase = syncStore.operations;
  try {
    phase.setReconcilePhase("projects");
    let run = await reconcileRepo.getRun();
    if (!run) return;
    if ((await reconcileRepo.bumpRunAttempts()) > MAX_RECONCILE_ATTEMPTS) {
      logger.info("sync.reconcile: abandoning after repeated failures");
      await reconcileRepo.abandonAll();
      return;
    }
    const force = run.force === 1;
    if (run.planned === 0) {
      await planReconcile(ctx, steps, force);
      run = await reconcileRepo.getRun();
      if (!run) return;
    }
    const onServer = (await projectsRepo.listAll())
      .filter((p) => p.server_pushed_at !== null)
      .map((p) => p.id);
    const tracker = new ChangeTracker();
    const progress = new RunProgress(deps);
    await runProjectItems(ctx, tracker, progress, dataKeySet, userId);
    for (const projectId of onServer) await tryRefetchProjectKey(ctx, projectId, dataKeySet, userId);

    phase.setReconcilePhase("notes");
    const keys = { keySets: new KeySetCache(projectsRepo, dataKeySet), ownUserId: userId };
    await hydrateQueuedNotes(ctx, steps, tracker, progress, run.total, keys);
    await sweepUnlisted(ctx, tracker);
    await steps.syncInvitations(deps);
    if (force) await catchUp(ctx, steps, tracker);

    await reconcileRepo.finishRun();
    emitNotesChanged(deps, tracker.toChange());
    raise(deps.events.projectsChanged, undefined);
  } finally {
    phase.setReconcilePhase("done");
  }
}

/** The end of a forced run: a full pass, then the search index built again from the notes. */
async function catchUp(ctx: SyncContext, steps: ReconcileSteps, tracker: ChangeTracker): Promise<void> {
  tracker.merge(await steps.pushLocalChanges(ctx));
  tracker.merge(await steps.pullRemote(ctx));
  const downloaded = await steps.retryPendingDownloads(ctx);
  if (downloaded) tracker.merge(downloaded);
  try {
    await ctx.deps.notesRepo.rebuildFtsIndex();
  } catch (err) {
    logger.info(`sync.forceReconcile: fts rebuild skipped: ${errorMessage(err)}`);
  }
}
