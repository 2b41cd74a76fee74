// Retrying the parked note versions once grants and rekeys of this pull are in: a generation
// adopted just now opens the notes waiting for it in the same pull.
import type { NoteEntry } from "../../api/api-types";
import { errorMessage } from "../../api/errors";
import { logger } from "../../api/logger";
import { decodeWire } from "../../api/wire";
import type { ChangeTracker } from "../changeTracker";
import { raise } from "../raise";
import type { SyncContext } from "../types";
import { applyNoteEntry } from "./applyNoteEntry";
import { noteDecryptFailedText, readable, UnreadableVersionError } from "./unreadable";

export async function drainPendingKeys(
  ctx: SyncContext,
  tracker: ChangeTracker,
  dataKeySet: Uint8Array,
  ownUserId: string,
): Promise<void> {
  const { pendingKeyRepo, events } = ctx.deps;
  for (const row of await pendingKeyRepo.listAll()) {
    try {
      const entry = await readable(() => decodeWire(row.entry) as unknown as NoteEntry);
      const result = await applyNoteEntry(ctx, entry, dataKeySet, ownUserId);
      if (result === "awaiting_key") continue;
      await pendingKeyRepo.delete(row.note_id);
      tracker.recordCrdtResult(result, entry);
    } catch (err) {
      if (!(err instanceof UnreadableVersionError)) {
        // A storage failure: the version is still good, the next drain tries it again.
        logger.info(`sync.drainPendingKeys: keeping ${row.note_id}: ${errorMessage(err)}`);
        continue;
      }
      logger.info(`sync.drainPendingKeys: dropping ${row.note_id}: ${errorMessage(err)}`);
      raise(events.syncError, noteDecryptFailedText(row.note_id));
      await pendingKeyRepo.delete(row.note_id);
    }
  }
}
