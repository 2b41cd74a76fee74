// The pull step: the change log in pages from the stored clock, every entry applied in order,
// the reached clock stored after the last page, then grants, owed rekeys and the parked notes.
import type { ProjectKeyGrant, PullPage } from "../../api/api-types";
import type { NotesChange, RekeyDeferral, RekeyHold } from "../../stores/appEvents";
import { adoptGrants } from "../adoptGrants";
import { ChangeTracker } from "../changeTracker";
import { fulfillOwedRekeys } from "../fulfillOwedRekeys";
import { logger } from "../../api/logger";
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
  const dataKeySet = deps.accountRepo.getDataKey();
  if (!dataKeySet) {
    logger.info("sync.pullRemote: no data key, skipping");
    return {};
  }
  const account = await deps.accountRepo.get();
  if (!account) return {};
  const keys: PullKeys = { dataKeySet, ownUserId: account.user_id };
  const tracker = new ChangeTracker();
  const pulled = await pageLoop(ctx, account.last_synced_clock ?? 0, tracker, keys);
  if (tracker.invitationsChanged) await syncInvitations(deps);

  const { bytesUsed, bytesLimit } = pulled;
  const storage = bytesUsed !== undefined && bytesLimit !== undefined ? { bytesUsed, bytesLimit } : null;
  await deps.db.transaction(async (tx) => {
    const repo = deps.accountRepo.withTx(tx);
    await repo.updateSyncClock(pulled.clock);
    if (storage) await repo.updateStorageUsage(storage.bytesUsed, storage.bytesLimit);
  });
  ctx.lastSyncedClock = pulled.clock;

  const deferred = await adoptGrants(ctx, pulled.grants ?? [], dataKeySet, keys.ownUserId);
  const held = await fulfillOwedRekeys(ctx, pulled.owedRekeys ?? [], dataKeySet, keys.ownUserId);
  await drainPendingKeys(ctx, tracker, dataKeySet, keys.ownUserId);

  emitRekeyLists(ctx, deferred, held);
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
