// The worker that opens pulled notes, as a Node worker thread.
import { parentPort } from "node:worker_threads";
import { answerVersionWork, type VersionWorkRequest } from "../../../app/sync/pull/versionWorkMessages";

parentPort?.on("message", (message: VersionWorkRequest) => {
  void answerVersionWork(message).then(({ answer, transfer }) => parentPort?.postMessage(answer, transfer));
});
