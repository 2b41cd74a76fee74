// The developer aid's generated notes: five short texts, each a one-paragraph note.
import * as Y from "yjs";
import { createUpdate } from "../docs/ydoc";
import type { NewNote } from "../stores/notes/notesStoreTypes";

export const debugSampleSentences: readonly string[] = Object.freeze([
  "Remember to buy groceries for dinner tonight",
  "Meeting with the design team at 3pm tomorrow",
  "The quick brown fox jumps over the lazy dog",
  "Ideas for the new project: focus on simplicity",
  "Read chapter 5 of the distributed systems book",
]);

export const debugNoteCount = 5;

/** A new note's whole document: one paragraph holding the text. */
export function sampleNoteDoc(text: string): Uint8Array {
  return createUpdate((doc) => {
    const paragraph = new Y.XmlElement("paragraph");
    paragraph.insert(0, [new Y.XmlText(text)]);
    doc.getXmlFragment("content").insert(0, [paragraph]);
  });
}

/** Local midnight at the start of the day after `now`. */
export function tomorrowMidnight(now: Date = new Date()): number {
  const next = new Date(now.getFullYear(), now.getMonth(), now.getDate() + 1);
  return next.getTime();
}

/** Five notes from random sample texts, one after the other, dated `createdAt` when given. */
export async function addDebugNotes(
  createNote: (note: NewNote) => Promise<unknown>,
  createdAt?: number,
  pick: () => number = Math.random,
): Promise<void> {
  for (let i = 0; i < debugNoteCount; i++) {
    const text = debugSampleSentences[Math.floor(pick() * debugSampleSentences.length)]!;
    const note: NewNote = { crdt_doc: sampleNoteDoc(text) };
    if (createdAt !== undefined) note.createdAt = createdAt;
    await createNote(note);
  }
}
