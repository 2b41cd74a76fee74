// The state of one feed: its window of pages and where the window lies among the matching notes.
import type { FeedNoteRow, NoteFilter } from "../../db";

import type { FeedPage } from "./feedPages";

export interface FeedState {
  /** The loaded window, oldest page first. */
  readonly pages: readonly FeedPage[];
  /** Notes older than the window may exist. */
  readonly hasOlder: boolean;
  /** Notes newer than the window may exist. */
  readonly hasNewer: boolean;
  /** Notes matching the filter in the database. */
  readonly totalCount: number;
  /** Index of the window's first note among all matching notes, oldest = 0. */
  readonly startIndex: number;
  /** The note jumped to, while it is highlighted. */
  readonly anchorId: string | null;
  /** Older notes were just put in front; the list has to keep its scroll position. */
  readonly prependPending: boolean;
  /** True until the first load, jump or reset to the latest finishes. */
  readonly isLoading: boolean;
  /** The filter's project, null when it has none. */
  readonly projectId: string | null;
  /** Absent: all notes. */
  readonly filter?: NoteFilter;
}

export const initialFeedState: FeedState = {
  pages: [],
  hasOlder: true,
  hasNewer: false,
  totalCount: 0,
  startIndex: 0,
  anchorId: null,
  prependPending: false,
  isLoading: true,
  projectId: null,
};

/** A change of the notes as the registry hands it to each feed: the rows as they are now. */
export interface RoutedNotesChange {
  readonly added: readonly FeedNoteRow[];
  readonly updated: readonly FeedNoteRow[];
  readonly deleted: readonly string[];
  /** Of `updated`, the ids whose change left every column a filter reads but the tags as it was. */
  readonly edited?: readonly string[];
}
