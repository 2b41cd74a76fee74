// The pull step: the change log in pages from the stored clock, every entry applied in order,
// the reached clock stored after the last page, then grants, owed rekeys and the parked notes.
import type { NoteEntry, ProjectKeyGrant, PullEntry, PullPage } from "../../api/api-types";
import type { DbAdapter } from "../../db";
import type { NotesChange, RekeyDeferral, RekeyHold } from "../appEvents";
import { accountKeys } from "../accountKeys";
import { adoptGrants } from "../adoptGrants";
import { ChangeTracker, emitNotesChanged } from "../changeTracker";
import { fulfillOwedRekeys } from "../fulfillOwedRekeys";
import { raise } from "../raise";
import type { SyncContext } from "../types";
import { KeySetCache } from "../keySetCache";
import { applyPullEntry, recordOutcomes, type PullKeys } from "./applyPullEntry";
import { drainPendingKeys } from "./drainPendingKeys";
import { syncInvitations } from "./syncInvitations";
import { VersionPipeline } from "./versionPipeline";
import { isPlainNoteVersion } from "./writeVersions";

interface Pulled {
  clock: number;
  /** Stored with the last batch. */
  stored: boolean;
  bytesUsed?: number;
  bytesLimit?: number;
  grants?: ProjectKeyGrant[];
  owedRekeys?: string[];
}

/** The clock a page reaches: the largest of its own and its entries'. */
function reachedBy(page: PullPage, since: number): number {
  let clock = Math.max(since, page.server_clock);
  for (const entry of page.entries) clock = Math.max(clock, entry.server_clock);
  return clock;
}

// Entries asked for a page (the server gives at most 1000; 100 unless asked). Each page costs the
// server a walk of the change log and the page four host commands: on a first pull of 10^4 notes
// pages of 100 spent more on that than on their entries.
const PAGE_LIMIT = 500;

function fetchPage(ctx: SyncContext, since: number): Promise<PullPage> {
  const page = ctx.deps.api.pull({ since, limit: PAGE_LIMIT });
  // Awaited by the loop; until then (or when the loop ends first) its failure is not unhandled.
  page.catch(() => undefined);
  return page;
}

/**
 * Stores the reached clock, and the storage figures when both came, on the transaction given.
 * Resolves once the statement is sent, not answered: the commit goes right behind it, and a
 * statement that fails fails the commit.
 */
function storeReached(ctx: SyncContext, tx: DbAdapter, pulled: Pulled): Promise<void> {
  const stored = ctx.deps.accountRepo
    .withTx(tx)
    .updateSyncClock(pulled.clock, storageOf(pulled) ?? undefined);
  stored.catch(() => undefined);
  return Promise.resolve();
}

function storageOf({ bytesUsed, bytesLimit }: Pulled): { bytesUsed: number; bytesLimit: number } | null {
  return bytesUsed !== undefined && bytesLimit !== undefined ? { bytesUsed, bytesLimit } : null;
}

/**
 * The pages, each requested while the one before is applied (its `since` follows from that page
 * alone). Consecutive plain-note versions of a page go through as one batch; any other entry is
 * applied on its own, once every batch before it has been written. When the last page ends in a
 * batch, the reached clock is stored in that batch's transaction (after every page, all the same).
 */
async function pageLoop(
  ctx: SyncContext,
  since: number,
  tracker: ChangeTracker,
  keys: PullKeys,
  first: Promise<PullPage> | undefined,
): Promise<Pulled> {
  const pulled: Pulled = { clock: since, stored: false };
  const pipeline = new VersionPipeline(ctx, keys, (outcomes) => recordOutcomes(ctx, tracker, outcomes));
  let next = first ?? fetchPage(ctx, since);
  // The opening of the pages handed in up to the one before the last, and up to the last.
  let twoBack: Promise<unknown> = Promise.resolve();
  let oneBack: Promise<unknown> = Promise.resolve();
  try {
    for (;;) {
      const page = await next;
      pulled.clock = reachedBy(page, pulled.clock);
      if (page.has_more) {
        // The page after this one is asked for once every page but the one before this is opened:
        // with a server faster than the opening, every page of the log would otherwise come in
        // and be held here at once. One page is opened while the next is at hand and the one
        // after it is on its way.
        await twoBack;
        next = fetchPage(ctx, pulled.clock);
      }
      if (page.bytes_used !== undefined) pulled.bytesUsed = page.bytes_used;
      if (page.bytes_limit !== undefined) pulled.bytesLimit = page.bytes_limit;
      if (page.grants !== undefined) pulled.grants = page.grants;
      if (page.owed_rekeys !== undefined) pulled.owedRekeys = page.owed_rekeys;
      const runs = runsOf(page.entries, page.has_more ? undefined : LAST_PAGE_BATCH);
      for (const [i, run] of runs.entries()) {
        if (Array.isArray(run)) {
          // Invitations are mirrored before the clock is stored.
          const last = !page.has_more && i === runs.length - 1 && !tracker.invitationsChanged;
          pipeline.submit(run, last ? (tx) => storeReached(ctx, tx, pulled) : undefined);
          pulled.stored = last;
          continue;
        }
        await pipeline.flush();
        await applyPullEntry(ctx, run, tracker, keys);
        // A purge, a load or a rekey may have changed a project's key set.
        if (run.type !== "crdt_update") keys.keySets.clear();
      }
      if (!page.has_more) break;
      twoBack = oneBack;
      oneBack = pipeline.opened();
    }
    await pipeline.flush();
  } catch (err) {
    await pipeline.settle();
    throw err;
  }
  return pulled;
}

// The last page's runs go in batches of at most this many versions: nothing comes after that page
// to open while its writes run, so the page would wait for the whole page's write at the end; in
// small batches, each one's write runs while the next one opens, and only the last one's is waited
// for. The pages before stay whole: their writes run while the next page opens.
const LAST_PAGE_BATCH = 100;

/**
 * The entries of a page as runs of plain-note versions (of at most `most`) and single other
 * entries, in order.
 */
function runsOf(entries: readonly PullEntry[], most = Infinity): (NoteEntry[] | PullEntry)[] {
  const runs: (NoteEntry[] | PullEntry)[] = [];
  let run: NoteEntry[] | null = null;
  for (const entry of entries) {
    const note = entry as unknown as NoteEntry;
    if (entry.type === "crdt_update" && isPlainNoteVersion(note)) {
      if (!run || run.length >= most) runs.push((run = []));
      run.push(note);
    } else {
      run = null;
      runs.push(entry);
    }
  }
  return runs;
}

/**
 * Reports the notes its pages wrote itself (notesChanged) once they are committed; answers what it
 * wrote after them (parked versions that a grant or a rekey of this pull opened).
 */
export async function pullRemote(ctx: SyncContext): Promise<NotesChange> {
  const { deps } = ctx;
  // The stored clock is nearly always the one this engine reached last: the first page from that
  // one is asked for while the account row is read, and dropped when the row holds another.
  const guess = ctx.lastSyncedClock > 0 && deps.accountRepo.getDataKey() ? ctx.lastSyncedClock : undefined;
  const guessed = guess === undefined ? undefined : fetchPage(ctx, guess);
  const held = await accountKeys(ctx, "sync.pullRemote");
  if (!held) return {};
  const { dataKeySet, userId, account } = held;
  const since = account.last_synced_clock ?? 0;
  const keys: PullKeys = {
    dataKeySet,
    ownUserId: userId,
    keySets: new KeySetCache(deps.projectsRepo, dataKeySet),
  };
  const tracker = new ChangeTracker();
  try {
    return await pullInto(ctx, since, tracker, keys, since === guess ? guessed : undefined);
  } catch (err) {
    // What was merged before the failure is stored: the screens must show it all the same.
    emitNotesChanged(deps, tracker.toChange());
    if (tracker.projectsChanged) raise(deps.events.projectsChanged, undefined);
    throw err;
  }
}

async function pullInto(
  ctx: SyncContext,
  since: number,
  tracker: ChangeTracker,
  keys: PullKeys,
  first: Promise<PullPage> | undefined,
): Promise<NotesChange> {
  const { deps } = ctx;
  const { dataKeySet, ownUserId: userId } = keys;
  const pulled = await pageLoop(ctx, since, tracker, keys, first);
  // What the pages wrote is committed: the screens see it now, not after the grants, the rekeys
  // and the parked versions (which find nothing to do nearly always, yet each asks the database).
  emitNotesChanged(deps, tracker.takeChange());
  if (tracker.invitationsChanged) await syncInvitations(deps);
  if (!pulled.stored) await deps.db.transaction((tx) => storeReached(ctx, tx, pulled));
  const storage = storageOf(pulled);
  ctx.lastSyncedClock = pulled.clock;

  const deferred = await adoptGrants(ctx, pulled.grants ?? [], dataKeySet, userId);
  const holds = await fulfillOwedRekeys(ctx, pulled.owedRekeys ?? [], dataKeySet, userId);
  keys.keySets.clear();
  await drainPendingKeys(ctx, tracker, keys);

  emitRekeyLists(ctx, deferred, holds);
  if (storage) raise(deps.events.storageChanged, storage);
  if (tracker.projectsChanged) raise(deps.events.projectsChanged, undefined);
  return tracker.toChange();
}

/** A list goes out when it is not empty, and once empty after a non-empty one to clear it. */
function emitRekeyLists(ctx: SyncContext, deferred: RekeyDeferral[], held: RekeyHold[]): void {
  if (deferred.length > 0 || ctx.rekeyDeferredActive) raise(ctx.deps.events.rekeyDeferred, deferred);
  ctx.rekeyDeferredActive = deferred.length > 0;
  if (held.length > 0 || ctx.rekeyHeldActive) raise(ctx.deps.events.rekeyHeld, held);
  ctx.rekeyHeldActive = held.length > 0;
}
