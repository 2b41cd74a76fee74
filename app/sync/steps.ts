// The steps a sync pass and a nudge pull run, in one table. Until a step is built here it changes
// nothing; an engine may be given other steps (tests record the calls with their own).
import type { NotesChange } from "../stores/appEvents";
import { retryPendingDownloads } from "./attachments/download";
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

const nothingChanged = async (): Promise<NotesChange> => ({});

// The pull's entry application and invitation mirror belong to the pull step; until it provides
// them, a hydrated entry fails (logged, dropped) and invitations are not mirrored.
const reconcileSteps: ReconcileSteps = {
  pushLocalChanges,
  pullRemote: nothingChanged,
  retryPendingDownloads,
  applyNoteEntry: async () => {
    throw new Error("no note entry applier is installed");
  },
  syncInvitations: async () => {},
};

export const syncSteps: SyncSteps = {
  pushLocalChanges,
  pullRemote: nothingChanged,
  retryPendingDownloads,
  runReconcile: (ctx) => runReconcile(ctx, reconcileSteps),
};
