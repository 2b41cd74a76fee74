// A note deleted on the server: deleted here too, with its sync state cleared so that the
// deletion is not pushed back.
import { softDeleteNote } from "../../db/softDeleteNote";
import type { SyncContext } from "../types";

/** Answers whether a live local row existed. */
export async function deleteNoteFromPull(ctx: SyncContext, noteId: string): Promise<boolean> {
  const { db, notesRepo, attachmentsRepo, pendingKeyRepo } = ctx.deps;
  return db.transaction(async (tx) => {
    const notes = notesRepo.withTx(tx);
    const live = (await notes.getById(noteId)) !== undefined;
    await softDeleteNote(noteId, {
      notesRepo: notes,
      attachmentsRepo: attachmentsRepo.withTx(tx),
      pendingKeyRepo: pendingKeyRepo.withTx(tx),
    });
    await notes.clearSyncState(noteId);
    return live;
  });
}
