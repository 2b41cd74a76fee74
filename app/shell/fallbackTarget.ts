// Where a path that names no screen leads: the sign-in screen while logged out, the first-sync
// screen while an account's first sync runs, else the notes.
import type { ReconcileProgress } from "../sync/syncStore";

export type FallbackTarget = "/login" | "/syncing" | "/notes";

export function firstSyncRunning(reconcile: Pick<ReconcileProgress, "phase" | "complete">): boolean {
  return reconcile.phase !== "idle" && reconcile.phase !== "done" && !reconcile.complete;
}

export function fallbackTarget(
  loggedIn: boolean,
  reconcile: Pick<ReconcileProgress, "phase" | "complete">,
): FallbackTarget {
  if (!loggedIn) return "/login";
  return firstSyncRunning(reconcile) ? "/syncing" : "/notes";
}
