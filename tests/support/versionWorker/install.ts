// Page code under test opens pulled notes in Node worker threads running the worker's built
// script, as the window does in its workers. A module graph loaded afresh (one per device of a
// two-device test) imports this again for its own copy of the factory.
import { availableParallelism } from "node:os";
import { Worker } from "node:worker_threads";
import { inject } from "vitest";
import {
  portOf,
  setVersionWorkerFactory,
  type VersionWorkerPort,
} from "../../../app/sync/pull/versionWorkerPort";
import type { VersionWorkAnswer } from "../../../app/sync/pull/versionWorkMessages";

export function startNodeVersionWorker(script: string): VersionWorkerPort {
  const worker = new Worker(script);
  // A worker left idle must not keep the test process alive.
  worker.unref();
  return portOf({
    post: (message) => worker.postMessage(message),
    terminate: () => void worker.terminate(),
    listen: (answer, fail) => {
      worker.on("message", (message: VersionWorkAnswer) => answer(message));
      worker.on("error", (err) => fail(err.message));
      worker.on("messageerror", () => fail("an answer could not be read"));
      worker.on("exit", (code) => fail(`it exited with code ${code}`));
    },
  });
}

const script = inject("versionWorkerScript");
if (script) setVersionWorkerFactory(() => startNodeVersionWorker(script), availableParallelism());
