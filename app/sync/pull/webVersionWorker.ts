// Starts the web view's worker that opens pulled notes (its script is one of the page's own files).
import type { VersionWorkAnswer } from "./versionWorkMessages";
import { portOf, type VersionWorkerPort } from "./versionWorkerPort";

export function startWebVersionWorker(): VersionWorkerPort {
  const worker = new Worker(new URL("./versionWorker.worker.ts", import.meta.url), { type: "module" });
  return portOf({
    post: (message) => worker.postMessage(message),
    terminate: () => worker.terminate(),
    listen: (answer, fail) => {
      worker.onmessage = (event: MessageEvent<VersionWorkAnswer>) => answer(event.data);
      worker.onerror = (event) => {
        event.preventDefault();
        fail(event.message || "the worker's script did not run");
      };
      worker.onmessageerror = () => fail("an answer could not be read");
    },
  });
}
