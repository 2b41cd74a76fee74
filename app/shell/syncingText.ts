// What the first-sync screen says for a reconcile state, and whether it shows the notes' bar.
import type { ReconcileProgress } from "../sync/syncStore";
import type { TranslationValues } from "../stores/page/translate";

export interface SyncingText {
  key: "sync.syncingProjects" | "sync.syncingNotes" | "sync.checkingUpdates" | "sync.preparing";
  values?: TranslationValues;
  /** The notes' share hydrated so far, when there is a bar to show. */
  progress?: number;
}

export function syncingText(
  r: Pick<ReconcileProgress, "phase" | "notesHydrated" | "notesTotal">,
): SyncingText {
  if (r.phase === "projects") return { key: "sync.syncingProjects" };
  if (r.phase !== "notes") return { key: "sync.preparing" };
  if (r.notesTotal <= 0) return { key: "sync.checkingUpdates" };
  return {
    key: "sync.syncingNotes",
    values: { done: r.notesHydrated, total: r.notesTotal },
    progress: r.notesHydrated / r.notesTotal,
  };
}
