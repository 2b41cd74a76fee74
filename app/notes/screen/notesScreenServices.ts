// What the notes screen reads and runs beyond the window's frame stores: the note feeds, the
// notes store's search, archive and create, the task count and the jump to a note. The open
// account's own by default; tests and the fixture page hand in theirs through the context.
import { createContext, useContext } from "react";
import type { NotesRepository } from "../../db";
import type { Store } from "../../state/corvel";
import type { FeedStore } from "../../stores/feedStore";
import type { NotesStore } from "../../stores/notesStore";
import type { NotesStoreState } from "../../stores/notesStoreTypes";
import { getFeed, getNotesRepo, getNotesStore } from "../../stores/sessionState";
import { goToNote } from "../goToNote";

export type NotesTabView = "notes" | "todo" | "done";

/** The notes store as the screen uses it. */
export type NotesScreenNotesStore = Store<
  Pick<NotesStoreState, "notes" | "searchResultIds" | "searchQuery">,
  Pick<
    NotesStore["operations"],
    "setSearchQuery" | "loadMoreSearchResults" | "archiveCompleted" | "createNote"
  >
>;

export interface NotesScreenServices {
  feed: (view: NotesTabView) => FeedStore;
  notes: () => NotesScreenNotesStore;
  notesRepo: () => Pick<NotesRepository, "countTasks" | "getById">;
  /** Shows the note in the main feed, widening the selection when that hides it. */
  goToNote: (noteId: string) => Promise<void>;
}

export const sessionNotesScreenServices: NotesScreenServices = {
  feed: getFeed,
  notes: getNotesStore,
  notesRepo: getNotesRepo,
  goToNote,
};

export const NotesScreenServicesContext = createContext<NotesScreenServices>(sessionNotesScreenServices);

export const useNotesScreenServices = (): NotesScreenServices => useContext(NotesScreenServicesContext);
