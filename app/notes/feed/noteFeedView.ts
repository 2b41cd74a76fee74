// What a screen sees of a feed: the loaded notes placed among all matching notes, the flags the
// list needs and the operations it may ask for.
import type { NoteFilter, FeedNoteRow } from "../../db";

/** A flag the feed and its scroller share: true while a jump is being carried out. */
export interface JumpFlag {
  readonly current: boolean;
  set(value: boolean): void;
}

export interface NoteFeedView {
  /** The loaded notes, oldest first. */
  readonly notes: readonly FeedNoteRow[];
  readonly hasOlder: boolean;
  readonly hasNewer: boolean;
  /** Notes matching the filter; the list has exactly this many rows. */
  readonly totalCount: number;
  /** The row of `notes[0]` among all rows. */
  readonly startIndex: number;
  /** The note a jump landed on, while it is highlighted. */
  readonly anchorId: string | null;
  /** Note id -> last measured row height in pixels, one map per filter. */
  readonly heightCache: Map<string, number>;
  readonly isLoading: boolean;
  /** Older notes were just put in above and the view has not been corrected yet. */
  readonly prependPending: boolean;
  readonly projectId: string | null;
  readonly filter: NoteFilter | undefined;
  readonly justJumped: JumpFlag;
  loadOlder(): void;
  loadNewer(): void;
  jumpTo(noteId: string): void;
  resetToLatest(): void;
  /** The same as `resetToLatest`. */
  invalidate(): void;
  onPrependSettled(): void;
}
