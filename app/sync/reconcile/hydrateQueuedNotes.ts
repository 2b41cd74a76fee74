// The note items of a reconcile plan, worked off in chunks of the lowest ids. A chunk's notes,
// their dirty marks and their leaving the queue are written in one transaction, so a run cut
// short resumes with the chunks left and its progress, and nothing is merged twice or lost. The
// next chunk is fetched and opened while one is written.
import type { NoteEntry } from "../../api/api-types";
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { chunkArray, type ReconcileNoteItem } from "../../db";
import type { ChangeTracker } from "../changeTracker";
import { HYDRATE_CHUNK } from "../projectHydration";
import { MergeAhead } from "../pull/mergeAhead";
import type { ApplyKeys } from "../pull/openVersion";
import type { SyncContext } from "../types";
import type { ReconcileSteps, RunProgress } from "./reconcileSteps";

export async function hydrateQueuedNotes(
  ctx: SyncContext,
  steps: ReconcileSteps,
  tracker: ChangeTracker,
  progress: RunProgress,
  total: number,
  keys: ApplyKeys,
): Promise<void> {
  const { api, reconcileRepo, syncStore } = ctx.deps;
  // Only this run changes the queue: its notes are read once, lowest ids first, and cut into chunks.
  const chunks = chunkArray(await reconcileRepo.listPendingNotes(), HYDRATE_CHUNK);
  let pending = chunks.reduce((n, chunk) => n + chunk.length, 0);
  const report = () => syncStore.operations.setNotesProgress({ hydrated: total - pending, total });
  const fetch = (chunk: readonly ReconcileNoteItem[] | undefined): Promise<NoteEntry[]> | undefined => {
    if (!chunk) return undefined;
    const entries = api.hydrate({ note_ids: chunk.map((item) => item.entity_id) }).then((r) => r.entries);
    // Awaited below; a run that ends first leaves nothing unhandled.
    entries.catch(() => undefined);
    return entries;
  };
  report();
  const ahead = new MergeAhead();
  let next = fetch(chunks[0]);
  // The chunk before, until its write has ended and its progress is counted.
  let previous: Promise<void> = Promise.resolve();
  let current: Promise<void> = Promise.resolve();
  try {
    for (const [n, chunk] of chunks.entries()) {
      const entries = await next!;
      next = fetch(chunks[n + 1]);
      const returned = new Set(entries.map((entry) => entry.note_id));
      // Its local edits were merged, not sent: they still have to go up.
      const dirtyAgain = chunk
        .filter((item) => item.was_dirty === 1 && returned.has(item.entity_id))
        .map((item) => item.entity_id);
      // Opened (decrypted) while the chunk before is written; its transaction waits for that one.
      const applying = steps.applyHydrated(ctx, entries, keys, {
        applied: (entry, result) => tracker.recordCrdtResult(result, entry),
        ahead,
        failed: (noteId, err) =>
          void logger.info(`sync.reconcile: failed to hydrate note ${noteId}: ${errorMessage(err)}`),
        async alongside(tx) {
          await ctx.deps.notesRepo.withTx(tx).markDirtyMany(dirtyAgain);
          await reconcileRepo.withTx(tx).deleteItems(
            "note",
            chunk.map((item) => item.entity_id),
          );
        },
      });
      current = applying.catch(() => undefined);
      await previous;
      previous = applying.then(async () => {
        pending -= chunk.length;
        await progress.completed();
        report();
      });
      // A failure may come while the next chunk is awaited; it is seen at the next `await previous`.
      previous.catch(() => undefined);
    }
    await previous;
  } catch (err) {
    // Nothing of the run goes on writing once it has failed.
    await Promise.allSettled([previous, current]);
    throw err;
  }
}
