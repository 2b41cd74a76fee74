// The steps a sync pass and a nudge pull run, in one table. Until a step is built here it changes
// nothing; an engine may be given other steps (tests record the calls with their own).
import { retryPendingDownloads } from "./attachments/download";
import { applyHydrated } from "./pull/applyHydrated";
import { pullRemote } from "./pull/pullRemote";
import { syncInvitations } from "./pull/syncInvitations";
import { pushLocalChanges } from "./push/pushLocalChanges";
import type { ReconcileSteps } from "./reconcile/reconcileSteps";
import { runReconcile } from "./reconcile/runReconcile";
import type { SyncSteps } from "./types";

/** What a reconcile run uses of the other steps and of the pull. */
export const reconcileSteps: ReconcileSteps = {
  pushLocalChanges,
  pullRemote,
  retryPendingDownloads,
  applyHydrated,
  syncInvitations,
};

export const syncSteps: SyncSteps = {
  pushLocalChanges,
  pullRemote,
  retryPendingDownloads,
  runReconcile: (ctx) => runReconcile(ctx, reconcileSteps),
};
