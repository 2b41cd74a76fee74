// The steps a sync pass and a nudge pull run, in one table. Until a step is built here it changes
// nothing; an engine may be given other steps (tests record the calls with their own).
import type { NotesChange } from "./appEvents";
import { retryPendingDownloads } from "./attachments/download";
import { applyHydrated } from "./pull/applyHydrated";
import { pullRemote } from "./pull/pullRemote";
import { syncInvitations } from "./pull/syncInvitations";
import { pushLocalChanges } from "./push/pushLocalChanges";
import type { ReconcileSteps } from "./reconcile/reconcileSteps";
import { runReconcile } from "./reconcile/runReconcile";
import type { SyncContext } from "./types";

export interface SyncSteps {
  /** Sends the local changes. */
  pushLocalChanges(ctx: SyncContext): Promise<NotesChange>;
  /** Fetches and applies what the server has past `lastSyncedClock`. */
  pullRemote(ctx: SyncContext): Promise<NotesChange>;
  /** Fetches the attachments still missing locally; reports its changes itself. */
  retryPendingDownloads(ctx: SyncContext): Promise<NotesChange | void>;
  /** Runs the stored reconcile plan. */
  runReconcile(ctx: SyncContext): Promise<void>;
}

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
