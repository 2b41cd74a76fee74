import type * as Y from "yjs";
import type { NoteProjection, NoteProjector } from "../db/noteProjection";
import { collectTags } from "./collectTags";
import { docToHtml } from "./docToHtml";
import { docToPlaintext } from "./docToPlaintext";
import { readNoteMetaMap } from "./noteMeta";
import { withLoadedDoc, type DocUpdate } from "./ydoc";

/** Derives the cached columns of a loaded note document. A malformed tag makes it throw. */
export function computeNoteProjection(doc: Y.Doc): NoteProjection {
  const content = doc.getXmlFragment("content");
  const plaintext = docToPlaintext(content);
  const html = docToHtml(content);
  const tags = collectTags(content);
  const meta = readNoteMetaMap(doc.getMap("meta"));
  return {
    plaintext,
    html,
    isTask: meta.isTask,
    isDone: meta.isDone,
    archived: meta.archived,
    reminderAt: meta.reminderAt,
    importId: meta.importId,
    tags,
  };
}

export function computeNoteProjectionFromUpdate(update: DocUpdate): NoteProjection {
  return withLoadedDoc(update, computeNoteProjection);
}

/** The derivation every notes repository is made with. */
export const noteProjector: NoteProjector = {
  fromDoc: computeNoteProjection,
  fromUpdate: computeNoteProjectionFromUpdate,
};
