// The sweep after hydration: live plain notes the plan's manifest did not list. One that never
// reached the server is sent by the next push; one that did is gone from the server, and comes off
// the device, but only when a manifest fetched now lacks it too. The plan's manifest predates the
// forced prelude's push, and a resumed plan keeps the manifest of its first run, so a note pushed
// since then would otherwise be deleted here with its files and its unpushed edits.
import { logger } from "../../host/logger";
import type { ChangeTracker } from "../changeTracker";
import { purgeNoteLocally } from "../localPurge";
import type { SyncContext } from "../types";

export async function sweepUnlisted(ctx: SyncContext, tracker: ChangeTracker): Promise<void> {
  const { api, notesRepo, reconcileRepo } = ctx.deps;
  const synced: string[] = [];
  for (const note of await reconcileRepo.listUnlistedLiveNotes()) {
    if (note.server_clock !== null) {
      synced.push(note.id);
      continue;
    }
    await notesRepo.markDirty(note.id);
    logger.info(`sync.reconcile: marked note ${note.id} dirty (not in manifest)`);
  }
  if (synced.length === 0) return;
  const onServer = new Set((await api.getManifest()).notes.map((n) => n.note_id));
  for (const noteId of synced) {
    if (onServer.has(noteId)) continue;
    await purgeNoteLocally(ctx, noteId);
    tracker.untrack(noteId);
    tracker.addDeleted(noteId);
    logger.info(`sync.reconcile: purged note ${noteId} (synced but not in manifest)`);
  }
}
