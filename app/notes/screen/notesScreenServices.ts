// What the notes screen reads and runs beyond the UI store: the note feeds, the notes store's
// search, archive and create, the task count, the jump to a note, and the profile and user the
// project pills name. The open account's own by default; tests and the fixture page hand in theirs
// through the context.
import { createContext, useContext } from "react";
import type { NotesRepository } from "../../db";
import type { Store } from "../../state/corvel";
import type { FeedStore } from "../../stores/feeds/feedStore";
import type { ProfileStore } from "../../stores/session/profileStore";
import type { FeedView } from "../../stores/page/uiStore";
import type { NotesStore } from "../../stores/notes/notesStore";
import type { NotesStoreState } from "../../stores/notes/notesStoreTypes";
import {
  getCurrentUserId,
  getFeed,
  getNotesRepo,
  getNotesStore,
  getProfileStore,
} from "../../stores/session/sessionState";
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
  /** The feed of a view; the tab's, or the tag overlay's when the filter menu reloads it. */
  feed: (view: FeedView) => FeedStore;
  notes: () => NotesScreenNotesStore;
  notesRepo: () => Pick<NotesRepository, "countTasks" | "getById">;
  /** Shows the note in the main feed, widening the selection when that hides it. */
  goToNote: (noteId: string) => Promise<void>;
  profile: () => ProfileStore;
  currentUserId: () => string | undefined;
}

export const sessionNotesScreenServices: NotesScreenServices = {
  feed: getFeed,
  notes: getNotesStore,
  notesRepo: getNotesRepo,
  goToNote,
  profile: getProfileStore,
  currentUserId: getCurrentUserId,
};

export const NotesScreenServicesContext = createContext<NotesScreenServices>(sessionNotesScreenServices);

export const useNotesScreenServices = (): NotesScreenServices => useContext(NotesScreenServicesContext);
