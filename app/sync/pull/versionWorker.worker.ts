// The web view's worker that opens and merges pulled note versions for the page.
import { answerVersionWork, type VersionWorkRequest } from "./versionWorkMessages";

interface WorkerScope {
  onmessage: ((event: MessageEvent<VersionWorkRequest>) => void) | null;
  postMessage(message: unknown, transfer: Transferable[]): void;
}

const scope = self as unknown as WorkerScope;

scope.onmessage = (event) => {
  void answerVersionWork(event.data).then(({ answer, transfer }) => scope.postMessage(answer, transfer));
};
