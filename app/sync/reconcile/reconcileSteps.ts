// What a reconcile run needs of the other sync steps: the pass's push, pull and downloads for the
// forced prelude and catch-up, the pull's application of hydrated entries, and the
// invitation mirror. Handed in, so the reconcile imports none of the step table it belongs to.
import type { applyHydrated } from "../pull/applyHydrated";
import type { SyncEngineDeps, SyncSteps } from "../types";

export interface ReconcileSteps extends Pick<
  SyncSteps,
  "pushLocalChanges" | "pullRemote" | "retryPendingDownloads"
> {
  applyHydrated: typeof applyHydrated;
  syncInvitations(deps: SyncEngineDeps): Promise<void>;
}

/** Counts the items a run completes; the first one gives the plan its attempts back. */
export class RunProgress {
  private reset = false;

  constructor(private readonly deps: SyncEngineDeps) {}

  async completed(): Promise<void> {
    if (this.reset) return;
    this.reset = true;
    await this.deps.reconcileRepo.resetRunAttempts();
  }
}
