// Bringing a loaded project's notes onto the device: the project's manifest, hydrated in chunks of
// 100 ids in manifest order, each chunk applied as the pull applies its entries.
import type { NoteEntry } from "../api/api-types";
import { errorMessage } from "../api/errors";
import { logger } from "../host/logger";
import { chunkArray } from "../db/chunkArray";
import { KeySetCache } from "./keySetCache";
import { applyHydrated, type HydratedHooks } from "./pull/applyHydrated";
import type { ApplyKeys } from "./pull/openVersion";
import type { SyncContext } from "./types";

export const HYDRATE_CHUNK = 100;

/** Applies one chunk's entries to the local database, reporting each that fails. */
export type HydratedChunkApplier = (
  ctx: SyncContext,
  entries: readonly NoteEntry[],
  hooks: Pick<HydratedHooks, "failed">,
) => Promise<unknown>;

/** Hydrated entries go through the pull's own application, with the account's keys. */
export const applyHydratedChunk: HydratedChunkApplier = async (ctx, entries, { failed }) => {
  const { accountRepo, projectsRepo } = ctx.deps;
  const dataKeySet = accountRepo.getDataKey();
  if (!dataKeySet) throw new Error("no data key");
  const account = await accountRepo.get();
  if (!account) throw new Error("no account");
  const keys: ApplyKeys = { keySets: new KeySetCache(projectsRepo, dataKeySet), ownUserId: account.user_id };
  await applyHydrated(ctx, entries, keys, { applied: () => undefined, failed });
};

/** Fails only when the manifest or a hydrate request fails; a failing entry is logged and skipped. */
export async function hydrateProjectNotes(
  ctx: SyncContext,
  projectId: string,
  apply: HydratedChunkApplier = applyHydratedChunk,
): Promise<void> {
  const { api } = ctx.deps;
  const manifest = await api.getManifest(projectId);
  const ids = manifest.notes.map((n) => n.note_id);
  const failed = (noteId: string, err: unknown) =>
    void logger.info(`sync.hydrate: failed to decrypt note ${noteId}: ${errorMessage(err)}`);
  for (const chunk of chunkArray(ids, HYDRATE_CHUNK)) {
    const { entries } = await api.hydrate({ note_ids: chunk });
    await apply(ctx, entries, { failed });
  }
}
