// How the page reaches workers that open pulled notes, whatever starts them: the web view's
// workers in the window, Node's worker threads in the tests. Nothing is installed where no worker
// can run: the page then does that work itself.
import type { VersionWorkAnswer, VersionWorkRequest } from "./versionWorkMessages";

export interface VersionWorkerPort {
  post(message: VersionWorkRequest): void;
  /** Each answer, in the order they come. */
  onAnswer(handler: (message: VersionWorkAnswer) => void): void;
  /** Once, when the worker fails or stops on its own; no answer comes after. */
  onFailure(handler: (reason: string) => void): void;
  stop(): void;
}

/** A worker just started, as `portOf` needs it. */
export interface StartedWorker {
  post(message: VersionWorkRequest): void;
  terminate(): void;
  /** Hands each answer to `answer`, and to `fail` why the worker failed or ended on its own. */
  listen(answer: (message: VersionWorkAnswer) => void, fail: (reason: string) => void): void;
}

/**
 * The port of a started worker: a failure stops it and is reported once, and nothing is reported
 * once the port has stopped it (its own end is no failure).
 */
export function portOf(worker: StartedWorker): VersionWorkerPort {
  let answered: (message: VersionWorkAnswer) => void = () => undefined;
  let failed: ((reason: string) => void) | undefined;
  let stopped = false;
  const stop = () => {
    stopped = true;
    worker.terminate();
  };
  worker.listen(
    (message) => answered(message),
    (reason) => {
      if (stopped) return;
      stop();
      failed?.(reason);
    },
  );
  return {
    post: (message) => worker.post(message),
    onAnswer: (handler) => (answered = handler),
    onFailure: (handler) => (failed = handler),
    stop,
  };
}

/** Starts one worker; throws when none can be started. */
export type VersionWorkerFactory = () => VersionWorkerPort;

/** Below this many versions a batch is opened and merged on the page: a worker would only add a hop. */
export const WORKER_FROM = 16;

/** At most this many workers, however many cores: each is a few MiB more while a sync runs. */
const MAX_WORKERS = 3;

let installed: { make: VersionWorkerFactory; count: number } | undefined;

/** Installs the factory, with the machine's core count: one core stays the page's. */
export function setVersionWorkerFactory(make: VersionWorkerFactory | undefined, cores = 1): void {
  const spare = Number.isFinite(cores) ? Math.floor(cores) - 1 : 0;
  const count = Math.min(MAX_WORKERS, Math.max(1, spare));
  installed = make && { make, count };
}

/** The installed factory and how many workers it may start; undefined when none is. */
export function versionWorkers(): { make: VersionWorkerFactory; count: number } | undefined {
  return installed;
}
