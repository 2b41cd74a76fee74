// A note's local deletion, shared by the notes store and the sync engine. The caller runs it inside
// its transaction (with repositories bound to it) and then marks the note dirty or clears its sync
// state, depending on where the deletion came from.
import type { AttachmentsRepository } from "./attachmentsRepository";
import type { NotesRepository } from "./notesRepository";
import type { PendingKeyRepository } from "./pendingKeyRepository";

export interface SoftDeleteRepos {
  notesRepo: NotesRepository;
  attachmentsRepo?: AttachmentsRepository;
  pendingKeyRepo?: PendingKeyRepository;
}

export async function softDeleteNote(noteId: string, repos: SoftDeleteRepos): Promise<void> {
  await repos.notesRepo.softDelete(noteId);
  await repos.attachmentsRepo?.softDeleteByNoteId(noteId);
  await repos.pendingKeyRepo?.delete(noteId);
}
