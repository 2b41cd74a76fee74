// What the page and a worker that opens pulled notes say to each other, and the worker's side of
// it: each request carries its id, and its answer (or why it could not be made) comes back with it.
import { errorMessage } from "../../api/errors";
import {
  mergeNewNotes,
  openEnvelopes,
  packedBuffers,
  type MergeAnswer,
  type MergeRequest,
  type OpenAnswer,
  type OpenRequest,
} from "./versionWork";

export type VersionWorkRequest =
  { id: number; kind: "open"; request: OpenRequest } | { id: number; kind: "merge"; request: MergeRequest };

export type VersionWorkAnswer =
  | { id: number; kind: "open"; answer: OpenAnswer }
  | { id: number; kind: "merge"; answer: MergeAnswer }
  | { id: number; kind: "failed"; error: string };

/** The answer to one request, and the buffers to hand over with it. */
export async function answerVersionWork(
  message: VersionWorkRequest,
): Promise<{ answer: VersionWorkAnswer; transfer: ArrayBuffer[] }> {
  try {
    if (message.kind === "open") {
      const answer = await openEnvelopes(message.request);
      return { answer: { id: message.id, kind: "open", answer }, transfer: packedBuffers(answer.opened) };
    }
    const answer = await mergeNewNotes(message.request);
    return { answer: { id: message.id, kind: "merge", answer }, transfer: packedBuffers(answer.states) };
  } catch (err) {
    return { answer: { id: message.id, kind: "failed", error: errorMessage(err) }, transfer: [] };
  }
}
