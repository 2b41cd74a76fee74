// A note the server refused as a conflict was sent against an older clock than the server's. The
// pull may never serve that newer version again (its clock is behind the device's), so it is
// fetched here and merged; the note stays dirty and goes up again against the server's clock.
import type { NotesChange } from "../../stores/appEvents";
import { errorMessage } from "../../api/errors";
import { logger } from "../../api/logger";
import { chunkArray } from "../../db/chunkArray";
import { ChangeTracker } from "../changeTracker";
import { HYDRATE_CHUNK } from "../projectHydration";
import { applyNoteEntry } from "../pull/applyNoteEntry";
import type { SyncContext } from "../types";

/** Never fails: a note that cannot be fetched or merged stays dirty for the next pass. */
export async function refetchConflicts(
  ctx: SyncContext,
  noteIds: readonly string[],
  dataKeySet: Uint8Array,
  ownUserId: string,
): Promise<NotesChange> {
  const tracker = new ChangeTracker();
  for (const chunk of chunkArray(noteIds, HYDRATE_CHUNK)) {
    try {
      const { entries } = await ctx.deps.api.hydrate({ note_ids: chunk });
      for (const entry of entries) {
        try {
          tracker.recordCrdtResult(await applyNoteEntry(ctx, entry, dataKeySet, ownUserId), entry);
        } catch (err) {
          logger.info(
            `sync.pushPending: failed to merge conflicted note ${entry.note_id}: ${errorMessage(err)}`,
          );
        }
      }
    } catch (err) {
      logger.info(`sync.pushPending: failed to fetch conflicted notes: ${errorMessage(err)}`);
    }
  }
  return tracker.toChange();
}
