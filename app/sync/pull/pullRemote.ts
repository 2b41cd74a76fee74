// The pull step: the change log in pages from the stored clock, every entry applied in order,
// the reached clock stored after the last page, then grants, owed rekeys and the parked notes.
import type { ProjectKeyGrant, PullPage } from "../../api/api-types";
import type { NotesChange, RekeyDeferral, RekeyHold } from "../../stores/appEvents";
import { accountKeys } from "../accountKeys";
import { adoptGrants } from "../adoptGrants";
import { ChangeTracker, emitNotesChanged } from "../changeTracker";
import { fulfillOwedRekeys } from "../fulfillOwedRekeys";
import { raise } from "../raise";
import type { SyncContext } from "../types";
import { applyPullEntry, type PullKeys } from "./applyPullEntry";
import { drainPendingKeys } from "./drainPendingKeys";
import { syncInvitations } from "./syncInvitations";

interface Pulled {
  clock: number;
  bytesUsed?: number;
  bytesLimit?: number;
  grants?: ProjectKeyGrant[];
  owedRekeys?: string[];
}

async function pageLoop(
  ctx: SyncContext,
  since: number,
  tracker: ChangeTracker,
  keys: PullKeys,
): Promise<Pulled> {
  const pulled: Pulled = { clock: since };
  let page: PullPage;
  do {
    page = await ctx.deps.api.pull({ since: pulled.clock });
    for (const entry of page.entries) {
      await applyPullEntry(ctx, entry, tracker, keys);
      pulled.clock = Math.max(pulled.clock, entry.server_clock);
    }
    pulled.clock = Math.max(pulled.clock, page.server_clock);
    if (page.bytes_used !== undefined) pulled.bytesUsed = page.bytes_used;
    if (page.bytes_limit !== undefined) pulled.bytesLimit = page.bytes_limit;
    if (page.grants !== undefined) pulled.grants = page.grants;
    if (page.owed_rekeys !== undefined) pulled.owedRekeys = page.owed_rekeys;
  } while (page.has_more);
  return pulled;
}

export async function pullRemote(ctx: SyncContext): Promise<NotesChange> {
  const { deps } = ctx;
  const held = await accountKeys(ctx, "sync.pullRemote");
  if (!held) return {};
  const { dataKeySet, userId, account } = held;
  const keys: PullKeys = { dataKeySet, ownUserId: userId };
  const tracker = new ChangeTracker();
  try {
    return await pullInto(ctx, account.last_synced_clock ?? 0, tracker, keys);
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
): Promise<NotesChange> {
  const { deps } = ctx;
  const { dataKeySet, ownUserId: userId } = keys;
  const pulled = await pageLoop(ctx, since, tracker, keys);
  if (tracker.invitationsChanged) await syncInvitations(deps);

  const { bytesUsed, bytesLimit } = pulled;
  const storage = bytesUsed !== undefined && bytesLimit !== undefined ? { bytesUsed, bytesLimit } : null;
  await deps.db.transaction(async (tx) => {
    const repo = deps.accountRepo.withTx(tx);
    await repo.updateSyncClock(pulled.clock);
    if (storage) await repo.updateStorageUsage(storage.bytesUsed, storage.bytesLimit);
  });
  ctx.lastSyncedClock = pulled.clock;

  const deferred = await adoptGrants(ctx, pulled.grants ?? [], dataKeySet, userId);
  const holds = await fulfillOwedRekeys(ctx, pulled.owedRekeys ?? [], dataKeySet, userId);
  await drainPendingKeys(ctx, tracker, dataKeySet, userId);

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
