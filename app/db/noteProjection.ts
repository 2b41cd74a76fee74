// What the notes table stores beside a note's document. Deriving it needs the document
// converters of app/docs, above this folder, so a notes repository is handed the derivation
// (docs' `noteProjector`) by whoever makes it.
import type * as Y from "yjs";

export interface NoteProjection {
  plaintext: string;
  html: string;
  isTask: boolean;
  isDone: boolean;
  archived: boolean;
  reminderAt: number | null;
  importId: string | null;
  /** In the order of first occurrence in the document. */
  tags: Set<string>;
}

/** Derives the projection of a loaded document, or of a stored update; a malformed tag throws. */
export interface NoteProjector {
  fromDoc(doc: Y.Doc): NoteProjection;
  fromUpdate(update: Uint8Array): NoteProjection;
}
