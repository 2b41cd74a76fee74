// One run of the stored reconcile plan, on the engine's work chain: it makes the plan when none is
// made yet, works off the project items and the note items, sweeps what the server does not list,
// and for a forced plan catches up with a full pass. A failing step leaves the plan stored for the
// next run; a plan whose runs keep completing nothing is given up.
import { errorMessage } from "../../api/errors";
import type { ReconcileRunRow } from "../../db";
import { logger } from "../../host/logger";
import { ChangeTracker, emitNotesChanged } from "../changeTracker";
import { KeySetCache } from "../keySetCache";
import { tryRefetchProjectKey } from "../projectKeys";
import { raise } from "../raise";
import type { SyncContext } from "../types";
import { nextTask } from "../pull/taskYield";
import { hydrateQueuedNotes, type FreshPlan } from "./hydrateQueuedNotes";
import { makePlan, writePlan } from "./planReconcile";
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
    const run = await reconcileRepo.getRun();
    if (!run) return;
    if ((await reconcileRepo.bumpRunAttempts()) > MAX_RECONCILE_ATTEMPTS) {
      logger.info("sync.reconcile: abandoning after repeated failures");
      await reconcileRepo.abandonAll();
      return;
    }
    const force = run.force === 1;
    const { total, projectIds, fresh } = await planOrResume(ctx, steps, run);
    const tracker = new ChangeTracker();
    const progress = new RunProgress(deps);
    const keys = { keySets: new KeySetCache(projectsRepo, dataKeySet), ownUserId: userId };
    if (!fresh) {
      await runProjectItems(ctx, tracker, progress, dataKeySet, userId);
      for (const projectId of projectIds) await tryRefetchProjectKey(ctx, projectId, dataKeySet, userId);
    }
    phase.setReconcilePhase("notes");
    const hydrated = hydrateQueuedNotes(ctx, steps, tracker, progress, total, keys, fresh);
    // A plan still being written fails first: every chunk failed with it.
    const [plan, notes] = await Promise.allSettled([fresh?.written, hydrated]);
    if (plan.status === "rejected") throw plan.reason;
    if (notes.status === "rejected") throw notes.reason;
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

interface Planned {
  /** The note items of the plan, the denominator of the progress shown. */
  total: number;
  /** The projects this device holds that reached the server: their keys are fetched again. */
  projectIds: string[];
  /** A plan made by this run whose notes go on while it is written. */
  fresh?: FreshPlan;
}

/** The stored plan, or a new one written (and its notes worked off as it is, when they can be). */
async function planOrResume(ctx: SyncContext, steps: ReconcileSteps, run: ReconcileRunRow): Promise<Planned> {
  const onServer = async () =>
    (await ctx.deps.projectsRepo.listAll()).filter((p) => p.server_pushed_at !== null).map((p) => p.id);
  if (run.planned !== 0) return { total: run.total, projectIds: await onServer() };
  const force = run.force === 1;
  // A forced plan's pull may load projects; any other plan changes none, and they are read beside it.
  const early = force ? undefined : onServer();
  early?.catch(() => undefined);
  const plan = await makePlan(ctx, steps, force);
  const projectIds = await (early ?? onServer());
  // With no project to load or purge and none whose keys are fetched again first, nothing has to
  // come before the notes: they are fetched and opened while the plan is written.
  if (plan.projectItems.length > 0 || projectIds.length > 0) {
    await writePlan(ctx, plan);
    return { total: plan.total, projectIds };
  }
  // The plan's statements are made in a later task, so that the notes' first fetches go out
  // before them and the server answers those while the page makes them.
  const written = nextTask().then(() => writePlan(ctx, plan));
  written.catch(() => undefined);
  return { total: plan.total, projectIds, fresh: { items: plan.noteItems, written } };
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
