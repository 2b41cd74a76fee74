// The progress of the reconcile pass and the state of the server connection: written by the sync
// engine, read by the first-sync screen and the connection indicator. Lives as long as the page
// and is reset at every account teardown.
import { createStore } from "../state/corvel";

export type ReconcilePhase = "projects" | "notes" | "done";

export type ConnectionState = "online" | "degraded" | "offline";

export interface ReconcileProgress {
  phase: "idle" | ReconcilePhase;
  notesHydrated: number;
  notesTotal: number;
  /** True once a pass reached "done"; stays true until `reset`. */
  complete: boolean;
  attachmentsDownloaded: number;
  attachmentsTotal: number;
  attachmentsInProgress: boolean;
}

export interface SyncState {
  reconcile: ReconcileProgress;
  connection: ConnectionState;
}

export const initialReconcileProgress: ReconcileProgress = Object.freeze({
  phase: "idle",
  notesHydrated: 0,
  notesTotal: 0,
  complete: false,
  attachmentsDownloaded: 0,
  attachmentsTotal: 0,
  attachmentsInProgress: false,
});

export function createSyncStore() {
  const initial: SyncState = { reconcile: { ...initialReconcileProgress }, connection: "online" };
  return createStore(initial, ({ set, update }) => {
    const patch = (changes: Partial<ReconcileProgress>) => update("reconcile", (r) => ({ ...r, ...changes }));
    return {
      setConnection: { type: "sync", execute: (state: ConnectionState) => set("connection", state) },
      setReconcilePhase: {
        type: "sync",
        execute: (phase: ReconcilePhase) =>
          update("reconcile", (r) => ({ ...r, phase, complete: r.complete || phase === "done" })),
      },
      setNotesProgress: {
        type: "sync",
        execute: ({ hydrated, total }: { hydrated: number; total: number }) =>
          patch({ notesHydrated: hydrated, notesTotal: total }),
      },
      setAttachmentProgress: {
        type: "sync",
        execute: ({ downloaded, total }: { downloaded: number; total: number }) =>
          patch({
            attachmentsDownloaded: downloaded,
            attachmentsTotal: total,
            attachmentsInProgress: downloaded < total,
          }),
      },
      reset: {
        type: "sync",
        execute: () => {
          set("reconcile", { ...initialReconcileProgress });
          set("connection", "online");
        },
      },
    };
  });
}

export type SyncStore = ReturnType<typeof createSyncStore>;
