// The entries of one hydrate reply: metadata and profile notes one at a time, the plain notes as
// one batch together with the caller's own writes for the chunk (in the transaction of the
// caller's pipeline, when it hands one in, with the other chunks waiting there). When that batch
// cannot be written, each note is tried on its own and the caller's writes follow in a
// transaction of their own, so that one note that cannot be stored never holds back the rest.
// A caller may open the chunk before its writes are allowed (`writable`).
import type { NoteEntry } from "../../api/api-types";
import type { DbAdapter } from "../../db";
import type { ApplyResult } from "../changeTracker";
import type { SyncContext } from "../types";
import { applyOneVersion } from "./applyNoteEntry";
import { openVersions, type ApplyKeys } from "./openVersion";
import type { VersionPipeline } from "./versionPipeline";
import { isPlainNoteVersion, writeVersions, type VersionOutcome } from "./writeVersions";

export interface HydratedHooks {
  applied(entry: NoteEntry, result: ApplyResult): void;
  /** A version that cannot be read or stored; the others go on. */
  failed(noteId: string, err: unknown): void;
  /**
   * Writes of the chunk's own, in the batch's transaction when it commits; resolves once they are
   * sent (see `Alongside`).
   */
  alongside?(tx: DbAdapter): Promise<void>;
  /** The run's writer: the chunk's batch goes in its next transaction, with the chunks waiting there. */
  pipeline?: VersionPipeline;
  /**
   * Nothing of the chunk commits before this has resolved, and nothing at all when it rejects (the
   * chunk then fails with its error); the versions are opened meanwhile. It must not wait for a
   * transaction queued after the chunk's.
   */
  writable?: Promise<unknown>;
}

export async function applyHydrated(
  ctx: SyncContext,
  entries: readonly NoteEntry[],
  keys: ApplyKeys,
  hooks: HydratedHooks,
): Promise<void> {
  const { writable } = hooks;
  const plain: NoteEntry[] = [];
  for (const entry of entries) {
    if (isPlainNoteVersion(entry)) {
      plain.push(entry);
      continue;
    }
    await writable;
    try {
      hooks.applied(entry, await applyOneVersion(ctx, entry, keys));
    } catch (err) {
      hooks.failed(entry.note_id, err);
    }
  }
  const opening = openVersions(ctx, plain, keys);
  const report = (outcome: VersionOutcome) => {
    if ("result" in outcome) hooks.applied(outcome.entry, outcome.result);
    else hooks.failed(outcome.entry.note_id, outcome.unreadable);
  };
  const own = hooks.alongside;
  // Checked inside the transaction, which a failed `writable` rolls back.
  const alongside =
    own || writable
      ? async (tx: DbAdapter) => {
          await writable;
          await own?.(tx);
        }
      : undefined;
  try {
    const outcomes = hooks.pipeline
      ? await hooks.pipeline.submitOpened(opening, plain.length, alongside)
      : await writeVersions(ctx, await opening, alongside);
    outcomes.forEach(report);
    return;
  } catch {
    // Found out note by note below (a chunk that cannot be opened fails there).
  }
  await writable;
  const opened = await opening;
  for (const version of opened) {
    try {
      (await writeVersions(ctx, [version])).forEach(report);
    } catch (err) {
      hooks.failed(version.entry.note_id, err);
    }
  }
  if (own) await ctx.deps.db.transaction((tx) => own(tx));
}
