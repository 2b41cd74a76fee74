// The note card's save and cancel of an inline edit. Save takes in what reached the stored note
// meanwhile (a sync merge, another device) before it writes, so neither side's changes are lost.
import * as Y from "yjs";
import type { NoteRow } from "../../db/rows";
import { clearDraft } from "../../stores/files/draftAutosave";
import { getNotesRepo, getNotesStore, getUiStore } from "../../stores/session/sessionState";

export interface InlineEditDeps {
  getNote: (id: string) => Promise<NoteRow | null | undefined>;
  updateNote: (args: { id: string; crdt_doc: Uint8Array }) => Promise<void>;
  setNoteEditing: (args: { id: string; editing: boolean }) => void;
}

/** The pause between the write and leaving edit mode, so the card shows the saved note at once. */
export const saveSettleMs = 50;

export interface InlineEditActions {
  save: (noteId: string, document: Y.Doc, leave: () => void) => Promise<void>;
  cancel: (noteId: string, leave: () => void) => Promise<void>;
}

export function inlineEditActions(deps: InlineEditDeps): InlineEditActions {
  const done = (noteId: string, leave: () => void) => {
    leave();
    deps.setNoteEditing({ id: noteId, editing: false });
  };
  return {
    async save(noteId, document, leave) {
      const row = await deps.getNote(noteId);
      if (row) Y.applyUpdate(document, row.crdt_doc);
      await deps.updateNote({ id: noteId, crdt_doc: Y.encodeStateAsUpdate(document) });
      await clearDraft(noteId);
      await new Promise((resolve) => setTimeout(resolve, saveSettleMs));
      done(noteId, leave);
    },
    async cancel(noteId, leave) {
      // The pending draft is dropped before the editor's unmount could write it.
      const cleared = clearDraft(noteId);
      done(noteId, leave);
      await cleared;
    },
  };
}

/** The actions over the open account's notes repository, notes store and UI store. */
export function sessionInlineEditActions(): InlineEditActions {
  return inlineEditActions({
    getNote: (id) => getNotesRepo().getById(id),
    updateNote: (args) => getNotesStore().operations.updateNote(args).promise,
    setNoteEditing: (args) => getUiStore().operations.setNoteEditing(args),
  });
}
