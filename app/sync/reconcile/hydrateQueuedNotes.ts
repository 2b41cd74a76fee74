// The note items of a reconcile plan, worked off in chunks of the lowest ids. A chunk's notes,
// their dirty marks and their leaving the queue are written in one transaction (with the other
// chunks that waited while the one before was written), so a run cut short resumes with the
// chunks left and its progress, and nothing is merged twice or lost. The next chunks are fetched
// and opened while one is written. A plan this run has just made is worked off as it is being
// written: its chunks are fetched and opened at once, and commit only after the plan has.
import type { NoteEntry } from "../../api/api-types";
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { chunkArray, type ReconcileNoteItem } from "../../db";
import type { ChangeTracker } from "../changeTracker";
import { HYDRATE_CHUNK } from "../projectHydration";
import type { ApplyKeys } from "../pull/openVersion";
import { VersionPipeline } from "../pull/versionPipeline";
import { versionWork } from "../pull/versionWorker";
import { WORKER_FROM } from "../pull/versionWorkerPort";
import type { SyncContext } from "../types";
import { QueueRowDeletes } from "./queueRowDeletes";
import type { ReconcileSteps, RunProgress } from "./reconcileSteps";

// At most this many chunks are fetched and opened beyond the first that is not yet written: two
// transactions' worth.
const CHUNKS_AHEAD = 20;

// While a plan this run made is being written nothing can commit, and its write can take longer
// than opening two transactions' worth: the page opens on meanwhile, up to this many chunks.
const CHUNKS_WHILE_PLANNING = 60;

// Hydrate requests under way at a time: each waits on a few host round trips and the server, and
// with fewer the page waits for the next reply whenever the machine is busy.
const IN_FLIGHT = 4;

/** The note items of a plan the run has made, and the plan's write. */
export interface FreshPlan {
  items: readonly ReconcileNoteItem[];
  written: Promise<void>;
}

export async function hydrateQueuedNotes(
  ctx: SyncContext,
  steps: ReconcileSteps,
  tracker: ChangeTracker,
  progress: RunProgress,
  total: number,
  keys: ApplyKeys,
  fresh?: FreshPlan,
): Promise<void> {
  const { api, reconcileRepo, syncStore } = ctx.deps;
  // Only this run changes the queue: its notes are read once, lowest ids first, and cut into chunks.
  const chunks = chunkArray(fresh?.items ?? (await reconcileRepo.listPendingNotes()), HYDRATE_CHUNK);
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
  // The workers that open the chunks start while the first are fetched, not when they arrive.
  if (pending >= WORKER_FROM) versionWork().warm();
  // The chunks that wait together while one transaction is written go in the next one.
  const pipeline = new VersionPipeline(ctx, keys, () => undefined, {
    goOnAfterFailure: true,
    mergeAheadAlways: true,
  });
  const queueRows = new QueueRowDeletes(reconcileRepo);
  let planning = fresh !== undefined;
  fresh?.written.then(
    () => (planning = false),
    () => (planning = false),
  );
  const fetched = chunks.slice(0, IN_FLIGHT).map(fetch);
  // Each chunk until its write has ended and its progress is counted, in order.
  const done: Promise<void>[] = [];
  const applying: Promise<void>[] = [];
  // The first chunk that failed ends the run: no chunk after it is handed in.
  let failure: { err: unknown } | undefined;
  try {
    for (const [n, chunk] of chunks.entries()) {
      // Fetched and opened ahead of the writes, but not without end.
      if (n >= (planning ? CHUNKS_WHILE_PLANNING : CHUNKS_AHEAD)) await done[n - CHUNKS_AHEAD];
      if (failure) throw failure.err;
      const entries = await fetched[n]!;
      fetched[n] = undefined;
      fetched.push(fetch(chunks[n + IN_FLIGHT]));
      const returned = new Set(entries.map((entry) => entry.note_id));
      // Its local edits were merged, not sent: they still have to go up.
      const dirtyAgain = chunk
        .filter((item) => item.was_dirty === 1 && returned.has(item.entity_id))
        .map((item) => item.entity_id);
      // Whether the transaction this chunk last went in gave the attempts back.
      let resetIn = false;
      const applied = steps.applyHydrated(ctx, entries, keys, {
        applied: (entry, result) => tracker.recordCrdtResult(result, entry),
        pipeline,
        writable: fresh?.written,
        failed: (noteId, err) =>
          void logger.info(`sync.reconcile: failed to hydrate note ${noteId}: ${errorMessage(err)}`),
        async alongside(tx) {
          // The queue rows first, so that the chunks written beside this one share their statement.
          const left = queueRows.delete(
            tx,
            chunk.map((item) => item.entity_id),
          );
          resetIn = progress.resetIn(tx);
          // Sent at once; a failure fails the transaction.
          ctx.deps.notesRepo
            .withTx(tx)
            .markDirtyMany(dirtyAgain)
            .catch(() => undefined);
          await left;
        },
      });
      applying.push(
        applied.catch((err: unknown) => {
          failure ??= { err };
        }),
      );
      const counted = Promise.all([done[n - 1], applied]).then(async () => {
        pending -= chunk.length;
        await progress.completed(resetIn);
        report();
      });
      // A failure may come while later chunks are fetched; it is seen when this one is awaited.
      counted.catch(() => undefined);
      done.push(counted);
    }
    await done[done.length - 1];
  } catch (err) {
    // Nothing of the run goes on writing once it has failed.
    await Promise.allSettled([...done, ...applying]);
    await pipeline.settle();
    throw err;
  }
}
