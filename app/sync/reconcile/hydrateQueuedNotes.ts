// The note items of a reconcile plan, worked off in chunks of the lowest ids. A chunk's notes,
// their dirty marks and their leaving the queue are written in one transaction, so a run cut
// short resumes with the chunks left and its progress, and nothing is merged twice or lost. The
// next chunk is fetched while one is written.
import type { NoteEntry } from "../../api/api-types";
import { errorMessage } from "../../api/errors";
import { logger } from "../../api/logger";
import { chunkArray, type ReconcileNoteItem } from "../../db";
import type { ChangeTracker } from "../changeTracker";
import { HYDRATE_CHUNK } from "../projectHydration";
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
  let next = fetch(chunks[0]);
  for (const [n, chunk] of chunks.entries()) {
    const entries = await next!;
    next = fetch(chunks[n + 1]);
    const returned = new Set(entries.map((entry) => entry.note_id));
    // Its local edits were merged, not sent: they still have to go up.
    const dirtyAgain = chunk
      .filter((i) => i.was_dirty === 1 && returned.has(i.entity_id))
      .map((i) => i.entity_id);
    await steps.applyHydrated(ctx, entries, keys, {
      applied: (entry, result) => tracker.recordCrdtResult(result, entry),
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
    pending -= chunk.length;
    await progress.completed();
    report();
  }
}
