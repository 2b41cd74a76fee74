// Where the composer goes on the Notes tab, with the feed it sends into. The composer and its
// submit handler are not in this tree yet: nothing is drawn here until they are.
import type { Project } from "../stores/projectsTables";
import type { NoteFeedView } from "./noteFeedView";
import type { FeedScroller } from "./useFeedScroller";

export interface NotesComposerProps {
  feedView: NoteFeedView;
  scroller: FeedScroller;
  /** The sidebar's selection: absent for all notes, null for the personal notes. */
  selectedProjectId: string | null | undefined;
  projects: readonly Project[];
}

export function NotesComposer(_props: NotesComposerProps) {
  return null;
}
