// What every view of a note reaches outside itself, the note dialogs and panels as much as the
// note cards: the UI store, the notes store, the note's attachment rows and the jump to the note in
// the main feed. Each view's services narrow the two stores to what it runs and add their own.
import type { AttachmentsRepository } from "../db/attachmentsRepository";
import type { NotesStore } from "../stores/notesStore";
import { getAttachmentsRepo, getNotesStore, getUiStore } from "../stores/sessionState";
import type { UiStore } from "../stores/uiStore";
import { goToNote } from "./goToNote";

export interface NoteViewServices<Notes, Attachments extends Pick<AttachmentsRepository, "listByNoteId">> {
  ui: () => UiStore;
  notes: () => Notes;
  attachments: () => Attachments;
  /** Shows the note in the main feed. */
  goToNote: (noteId: string) => Promise<void>;
}

/** The open account's own, which every view's services start from. */
export const sessionNoteViewServices: NoteViewServices<NotesStore, AttachmentsRepository> = {
  ui: getUiStore,
  notes: getNotesStore,
  attachments: getAttachmentsRepo,
  goToNote,
};
