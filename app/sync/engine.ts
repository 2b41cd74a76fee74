// The sync engine of one logged-in account session: its lifecycle, its work chain and the
// operations the session controller and the screens call.
import { SerialQueue } from "../db/queue";
import { SyncConnection } from "./connection";
import { countPendingChanges } from "./pendingSummary";
import type { ServerPushFrame } from "./pushFrames";
import { raise } from "./raise";
import { runNudgePull, runSync } from "./runSync";
import { syncSteps } from "./steps";
import type { SyncSteps } from "./types";
import {
  realTimers,
  type PendingSummary,
  type SyncContext,
  type SyncEngineDeps,
  type TimerSource,
} from "./types";

export interface SyncEngineOptions {
  /** Steps to run instead of the built-in ones (tests). */
  steps?: Partial<SyncSteps>;
  /** The clock for the keep-alive, the back-off and the probe (tests give a virtual one). */
  timers?: TimerSource;
}

export interface SyncEngine {
  start(): void;
  stop(): Promise<void>;
  pushPending(): Promise<void>;
  forceReconcile(): Promise<void>;
  drainReconcile(): Promise<void>;
  hasPendingReconcile(): Promise<boolean>;
  pendingSummary(): Promise<PendingSummary>;
}

export function createSyncEngine(deps: SyncEngineDeps, options: SyncEngineOptions = {}): SyncEngine {
  const steps: SyncSteps = { ...syncSteps, ...options.steps };
  const timers = options.timers ?? realTimers;
  const ctx: SyncContext = {
    deps,
    lastSyncedClock: 0,
    pqKeyChecked: false,
    reconcileRequested: false,
    rekeyDeferredActive: false,
    rekeyHeldActive: false,
  };
  // The work chain: every pass, nudge pull and reconcile runs on it, one after another.
  const chain = new SerialQueue();
  let connection: SyncConnection | null = null;

  const pushPending = () => chain.run(() => runSync(ctx, steps));

  function onPush(frame: ServerPushFrame): void {
    switch (frame.type) {
      case "revoked":
        raise(deps.events.sessionRevoked, undefined);
        break;
      case "verification_requested":
        raise(deps.events.verificationRequested, frame.requester_email);
        break;
      case "sync":
        void chain.run(() => runNudgePull(ctx, steps, frame.server_clock));
        break;
    }
  }

  return {
    start() {
      if (!deps.wsFactory) throw new Error("sync engine requires a wsFactory to start");
      connection ??= new SyncConnection(deps, deps.wsFactory, timers, {
        queuePass: () => void pushPending(),
        onPush,
      });
      connection.start();
    },

    async stop() {
      if (connection) connection.stop();
      else {
        deps.api.setWsTransport(null);
        deps.syncStore.operations.setConnection("online");
      }
      await chain.drain();
    },

    pushPending,

    forceReconcile: () =>
      chain.run(async () => {
        await deps.reconcileRepo.enqueuePlan({ force: true });
        await steps.runReconcile(ctx);
      }),

    drainReconcile: () => chain.run(() => steps.runReconcile(ctx)),

    hasPendingReconcile: () => deps.reconcileRepo.hasPending(),

    pendingSummary: () => countPendingChanges(deps),
  };
}
