// Starts the web view's worker that opens pulled notes (its script is one of the page's own files).
import type { VersionWorkAnswer } from "./versionWorkMessages";
import type { VersionWorkerPort } from "./versionWorkerPort";

export function startWebVersionWorker(): VersionWorkerPort {
  const worker = new Worker(new URL("./versionWorker.worker.ts", import.meta.url), { type: "module" });
  let failed: ((reason: string) => void) | undefined;
  let stopped = false;
  const fail = (reason: string) => {
    if (stopped) return;
    stopped = true;
    worker.terminate();
    failed?.(reason);
  };
  worker.onerror = (event) => {
    event.preventDefault();
    fail(event.message || "the worker's script did not run");
  };
  worker.onmessageerror = () => fail("an answer could not be read");
  return {
    post: (message) => worker.postMessage(message),
    onAnswer: (handler) => {
      worker.onmessage = (event: MessageEvent<VersionWorkAnswer>) => handler(event.data);
    },
    onFailure: (handler) => (failed = handler),
    stop: () => {
      stopped = true;
      worker.terminate();
    },
  };
}
