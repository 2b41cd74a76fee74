// The note items of a reconcile plan, worked off in chunks of the lowest ids. A chunk's notes,
// their dirty marks and their leaving the queue are written in one transaction, so a run cut
// short resumes with the chunks left and its progress, and nothing is merged twice or lost. The
// next chunk is fetched while one is written.
import type { NoteEntry } from "../../api/api-types";
import { errorMessage } from "../../api/errors";
import { logger } from "../../api/logger";
import type { ReconcileNoteItem } from "../../db";
import type { ChangeTracker } from "../changeTracker";
import { HYDRATE_CHUNK } from "../projectHydration";
import type { ApplyKeys } from "../pull/openVersion";
import type { SyncContext } from "../types";
import type { ReconcileSteps, RunProgress } from "./reconcileSteps";

interface Fetched {
  chunk: ReconcileNoteItem[];
  entries: Promise<NoteEntry[]>;
}

export async function hydrateQueuedNotes(
  ctx: SyncContext,
  steps: ReconcileSteps,
  tracker: ChangeTracker,
  progress: RunProgress,
  total: number,
  keys: ApplyKeys,
): Promise<void> {
  const { api, reconcileRepo, syncStore } = ctx.deps;
  let pending = await reconcileRepo.countPendingNotes();
  const report = () => syncStore.operations.setNotesProgress({ hydrated: total - pending, total });
  const fetchAfter = async (after?: string): Promise<Fetched> => {
    const chunk = await reconcileRepo.getPendingNoteChunk(HYDRATE_CHUNK, after);
    const entries =
      chunk.length === 0
        ? Promise.resolve([])
        : api.hydrate({ note_ids: chunk.map((item) => item.entity_id) }).then((reply) => reply.entries);
    // Awaited below; a run that ends first leaves nothing unhandled.
    entries.catch(() => undefined);
    return { chunk, entries };
  };
  report();
  let next = await fetchAfter();
  while (next.chunk.length > 0) {
    const { chunk } = next;
    const entries = await next.entries;
    next = await fetchAfter(chunk[chunk.length - 1]!.entity_id);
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
