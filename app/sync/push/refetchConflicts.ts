// A note the server refused as a conflict was sent against an older clock than the server's. The
// pull may never serve that newer version again (its clock is behind the device's), so it is
// fetched here and merged; the note stays dirty and goes up again against the server's clock.
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { chunkArray } from "../../db/chunkArray";
import type { NotesChange } from "../appEvents";
import { ChangeTracker } from "../changeTracker";
import { HYDRATE_CHUNK } from "../projectHydration";
import { applyHydrated } from "../pull/applyHydrated";
import type { ApplyKeys } from "../pull/openVersion";
import type { SyncContext } from "../types";

/** Never fails: a note that cannot be fetched or merged stays dirty for the next pass. */
export async function refetchConflicts(
  ctx: SyncContext,
  noteIds: readonly string[],
  keys: ApplyKeys,
): Promise<NotesChange> {
  const tracker = new ChangeTracker();
  for (const chunk of chunkArray(noteIds, HYDRATE_CHUNK)) {
    try {
      const { entries } = await ctx.deps.api.hydrate({ note_ids: chunk });
      await applyHydrated(ctx, entries, keys, {
        applied: (entry, result) => tracker.recordCrdtResult(result, entry),
        failed: (noteId, err) =>
          void logger.info(
            `sync.pushPending: failed to merge conflicted note ${noteId}: ${errorMessage(err)}`,
          ),
      });
    } catch (err) {
      logger.info(`sync.pushPending: failed to fetch conflicted notes: ${errorMessage(err)}`);
    }
  }
  return tracker.toChange();
}
