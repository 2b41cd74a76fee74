// Where the page's pulled versions are opened and merged: in workers when a factory is installed,
// else on the page, a slice at a time. The workers start on the first large batch (at most the
// installed number, one more only while all are busy) and stop after a while without work. A
// worker that fails or cannot start ends the workers for good: what it had not answered, and all
// work after, is done on the page, with the same results. Requests are copied to a worker, not
// handed over, so the page still holds them for that.
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { taskSlicer } from "./taskYield";
import {
  mergeNewNotes,
  openEnvelopes,
  type MergeAnswer,
  type MergeRequest,
  type OpenAnswer,
  type OpenRequest,
} from "./versionWork";
import type { VersionWorkAnswer, VersionWorkRequest } from "./versionWorkMessages";
import { versionWorkers, type VersionWorkerFactory, type VersionWorkerPort } from "./versionWorkerPort";

export interface VersionWork {
  open(request: OpenRequest): Promise<OpenAnswer>;
  merge(request: MergeRequest): Promise<MergeAnswer>;
  /** Starts a worker ahead of the work about to come; does nothing where the page does the work. */
  warm(): void;
}

export const inlineVersionWork: VersionWork = {
  open: (request) => openEnvelopes(request, taskSlicer()),
  merge: (request) => mergeNewNotes(request, taskSlicer()),
  warm: () => undefined,
};

/** Workers without work are stopped after this long: a sync's batches come closer together. */
const IDLE_STOP_MS = 10_000;

interface Slot {
  port: VersionWorkerPort;
  busy: number;
}

interface Waiting {
  slot: Slot;
  resolve(answer: VersionWorkAnswer): void;
  reject(reason: Error): void;
}

class WorkerVersionWork implements VersionWork {
  private slots: Slot[] = [];
  private readonly waiting = new Map<number, Waiting>();
  private nextId = 1;
  private failed = false;
  private idle: ReturnType<typeof setTimeout> | undefined;

  constructor(
    readonly make: VersionWorkerFactory,
    private readonly count: number,
  ) {}

  open(request: OpenRequest): Promise<OpenAnswer> {
    return this.run(
      (id) => ({ id, kind: "open", request }),
      (a) => (a.kind === "open" ? a.answer : undefined),
      () => inlineVersionWork.open(request),
    );
  }

  merge(request: MergeRequest): Promise<MergeAnswer> {
    return this.run(
      (id) => ({ id, kind: "merge", request }),
      (a) => (a.kind === "merge" ? a.answer : undefined),
      () => inlineVersionWork.merge(request),
    );
  }

  warm(): void {
    if (this.failed || this.slots.length > 0) return;
    try {
      this.start();
      this.stopWhenIdle();
    } catch (err) {
      this.fail(errorMessage(err));
    }
  }

  private async run<T>(
    message: (id: number) => VersionWorkRequest,
    pick: (answer: VersionWorkAnswer) => T | undefined,
    inline: () => Promise<T>,
  ): Promise<T> {
    if (!this.failed) {
      try {
        const answer = await this.send(message);
        const picked = pick(answer);
        if (picked !== undefined) return picked;
        this.fail(answer.kind === "failed" ? answer.error : `an answer of kind ${answer.kind}`);
      } catch (err) {
        this.fail(errorMessage(err));
      }
    }
    return inline();
  }

  private send(message: (id: number) => VersionWorkRequest): Promise<VersionWorkAnswer> {
    const slot = this.slot();
    const id = this.nextId++;
    this.cancelIdleStop();
    return new Promise((resolve, reject) => {
      this.waiting.set(id, { slot, resolve, reject });
      slot.busy++;
      try {
        slot.port.post(message(id));
      } catch (err) {
        this.waiting.delete(id);
        slot.busy--;
        reject(err instanceof Error ? err : new Error(errorMessage(err)));
      }
    });
  }

  /** The least busy worker; a new one while every worker has work and there may be more. */
  private slot(): Slot {
    let best: Slot | undefined;
    for (const slot of this.slots) if (!best || slot.busy < best.busy) best = slot;
    if (best && (best.busy === 0 || this.slots.length >= this.count)) return best;
    return this.start();
  }

  private start(): Slot {
    const port = this.make();
    const slot: Slot = { port, busy: 0 };
    port.onAnswer((answer) => this.answered(answer));
    port.onFailure((reason) => this.fail(reason));
    if (this.slots.length === 0) {
      logger.info(`sync: started a worker to open pulled notes (${this.count} at most)`);
    }
    this.slots.push(slot);
    return slot;
  }

  private answered(answer: VersionWorkAnswer): void {
    const waiting = this.waiting.get(answer.id);
    if (!waiting) return;
    this.waiting.delete(answer.id);
    waiting.slot.busy--;
    waiting.resolve(answer);
    if (this.waiting.size === 0) this.stopWhenIdle();
  }

  private cancelIdleStop(): void {
    if (this.idle !== undefined) clearTimeout(this.idle);
    this.idle = undefined;
  }

  private stopWhenIdle(): void {
    this.cancelIdleStop();
    this.idle = setTimeout(() => {
      this.idle = undefined;
      if (this.waiting.size === 0) this.stopAll();
    }, IDLE_STOP_MS);
    // Node (the tests) would otherwise wait for the timer before it exits.
    (this.idle as { unref?: () => void }).unref?.();
  }

  private stopAll(): void {
    for (const slot of this.slots.splice(0)) slot.port.stop();
  }

  private fail(reason: string): void {
    if (this.failed) return;
    this.failed = true;
    logger.warn(`sync: the worker that opens pulled notes failed (${reason}); the page opens them itself`);
    this.cancelIdleStop();
    this.stopAll();
    const waiting = [...this.waiting.values()];
    this.waiting.clear();
    for (const w of waiting) w.reject(new Error(reason));
  }
}

let pool: WorkerVersionWork | undefined;

/** Where the next batch's work goes. */
export function versionWork(): VersionWork {
  const workers = versionWorkers();
  if (!workers) return inlineVersionWork;
  if (pool?.make !== workers.make) pool = new WorkerVersionWork(workers.make, workers.count);
  return pool;
}
