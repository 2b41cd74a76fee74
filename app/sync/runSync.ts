// The two kinds of chain item that move data: the full sync pass and the pull a server nudge asks
// for.
import { errorMessage } from "../api/errors";
import { logger } from "../host/logger";
import { emitNotesChanged, mergeNotesChanges } from "./changeTracker";
import { republishPublicKey } from "./publicKey";
import type { SyncSteps } from "./types";
import type { SyncContext } from "./types";

/** One full pass; a failing step ends it there, logged. Never rejects. */
export async function runSync(ctx: SyncContext, steps: SyncSteps): Promise<void> {
  try {
    await republishPublicKey(ctx);
    const pushed = await steps.pushLocalChanges(ctx);
    const pulled = await steps.pullRemote(ctx);
    const downloaded = await steps.retryPendingDownloads(ctx);
    emitNotesChanged(ctx.deps, mergeNotesChanges([pushed, pulled, downloaded]));
    if (ctx.reconcileRequested) {
      ctx.reconcileRequested = false;
      await steps.runReconcile(ctx);
    }
  } catch (err) {
    logger.info(`sync error: ${errorMessage(err)}`);
  }
}

/**
 * The pull for a "sync" push. The clock is compared when the item runs, so a nudge that an
 * earlier pull already overtook does nothing; a nudge without a clock always pulls.
 */
export async function runNudgePull(
  ctx: SyncContext,
  steps: SyncSteps,
  serverClock: number | undefined,
): Promise<void> {
  if (serverClock !== undefined && serverClock <= ctx.lastSyncedClock) return;
  try {
    const pulled = await steps.pullRemote(ctx);
    const downloaded = await steps.retryPendingDownloads(ctx);
    emitNotesChanged(ctx.deps, mergeNotesChanges([pulled, downloaded]));
  } catch (err) {
    logger.info(`sync: pull after ws nudge failed: ${errorMessage(err)}`);
  }
}
