// What a reconcile run needs of the other sync steps: the pass's push, pull and downloads for the
// forced prelude and catch-up, the pull's application of hydrated entries, and the
// invitation mirror. Handed in, so the reconcile imports none of the step table it belongs to.
import type { DbAdapter } from "../../db";
import type { applyHydrated } from "../pull/applyHydrated";
import type { SyncEngineDeps, SyncSteps } from "../types";

export interface ReconcileSteps extends Pick<
  SyncSteps,
  "pushLocalChanges" | "pullRemote" | "retryPendingDownloads"
> {
  applyHydrated: typeof applyHydrated;
  syncInvitations(deps: SyncEngineDeps): Promise<void>;
}

/**
 * Counts the items a run completes; the first one gives the plan its attempts back, in the
 * transaction that completes it when it can.
 */
export class RunProgress {
  private reset = false;
  /** The transactions given the reset already: one statement each, whatever it completes. */
  private readonly sentIn = new WeakSet<DbAdapter>();

  constructor(private readonly deps: SyncEngineDeps) {}

  /**
   * Gives the attempts back in `tx`, beside the items it completes, unless an item completed
   * before. Answers whether `tx` has the reset (for `completed` once it has committed).
   */
  resetIn(tx: DbAdapter): boolean {
    if (this.reset) return false;
    if (!this.sentIn.has(tx)) {
      this.sentIn.add(tx);
      // Sent with the transaction's other writes; a failure fails it.
      this.deps.reconcileRepo
        .withTx(tx)
        .resetRunAttempts()
        .catch(() => undefined);
    }
    return true;
  }

  /** An item is completed: by a committed transaction that had the reset (`resetIn`), or not. */
  async completed(committedReset = false): Promise<void> {
    if (this.reset) return;
    this.reset = true;
    if (!committedReset) await this.deps.reconcileRepo.resetRunAttempts();
  }
}
