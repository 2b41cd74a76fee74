// Shows a note in the main feed of the open account, clearing a project selection or the archived
// filter that would hide it.
import { jumpToNote } from "../stores/feeds/jumpToNote";
import { getFeed, getNotesRepo } from "../stores/session/sessionState";
import { stateDb } from "../stores/features/stateDb";

export function goToNote(noteId: string): Promise<void> {
  return jumpToNote(noteId, { notesRepo: getNotesRepo(), stateDb, notesFeedStore: getFeed("notes") });
}
