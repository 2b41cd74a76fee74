// Bringing a loaded project's notes onto the device: the project's manifest, hydrated in chunks of
// 100 ids in manifest order, each returned entry handed to `applyHydratedEntry`.
import type { NoteEntry } from "../api/api-types";
import { errorMessage } from "../api/errors";
import { logger } from "../api/logger";
import { chunkArray } from "../db/chunkArray";
import { applyNoteEntry } from "./pull/applyNoteEntry";
import type { SyncContext } from "./types";

export const HYDRATE_CHUNK = 100;

/** Applies one hydrated entry to the local database. */
export type HydratedEntryApplier = (ctx: SyncContext, entry: NoteEntry) => Promise<unknown>;

/** Hydrated entries go through the pull's own entry application, with the account's keys. */
export const applyHydratedEntry: HydratedEntryApplier = async (ctx, entry) => {
  const { accountRepo } = ctx.deps;
  const dataKeySet = accountRepo.getDataKey();
  if (!dataKeySet) throw new Error("no data key");
  const account = await accountRepo.get();
  if (!account) throw new Error("no account");
  return applyNoteEntry(ctx, entry, dataKeySet, account.user_id);
};

/** Fails only when the manifest or a hydrate request fails; a failing entry is logged and skipped. */
export async function hydrateProjectNotes(
  ctx: SyncContext,
  projectId: string,
  apply: HydratedEntryApplier = applyHydratedEntry,
): Promise<void> {
  const { api } = ctx.deps;
  const manifest = await api.getManifest(projectId);
  const ids = manifest.notes.map((n) => n.note_id);
  for (const chunk of chunkArray(ids, HYDRATE_CHUNK)) {
    const { entries } = await api.hydrate({ note_ids: chunk });
    for (const entry of entries) {
      try {
        await apply(ctx, entry);
      } catch (err) {
        logger.info(`sync.hydrate: failed to decrypt note ${entry.note_id}: ${errorMessage(err)}`);
      }
    }
  }
}
