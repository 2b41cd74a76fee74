// Push updates of new personal notes, one per document, sealed as the page seals them: for tests
// and benches that put notes on the server no device holds yet.
import { randomUUID } from "node:crypto";
import type { PushUpdate } from "../../app/api/api-types";
import { encryptEnvelope } from "../../app/crypto/envelope";
import { noteLabel } from "../../app/crypto/labels";
import { newestKey } from "../../app/sync/projectKeys";

/** `createdAt(i)` is the i-th note's creation time (now by default). */
export async function personalNoteUpdates(
  dataKeySet: Uint8Array,
  ownerUserId: string,
  docs: readonly Uint8Array[],
  createdAt: (i: number) => number = () => Date.now(),
): Promise<PushUpdate[]> {
  const { key, epoch } = newestKey(dataKeySet);
  const updates: PushUpdate[] = [];
  for (const [i, doc] of docs.entries()) {
    const noteId = randomUUID();
    updates.push({
      note_id: noteId,
      encrypted_blob: await encryptEnvelope(key, doc, noteLabel(noteId), epoch),
      owner_user_id: ownerUserId,
      project_id: undefined,
      type: undefined,
      created_at: createdAt(i),
      last_seen_clock: undefined,
    });
  }
  return updates;
}
