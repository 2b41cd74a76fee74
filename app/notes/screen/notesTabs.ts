// The notes screen's tabs, the feed each shows and the filter of that feed.
import type { NoteFilter } from "../../db";
import { feedViewFilter } from "../../stores/feeds/feedLoader";
import type { ProjectView } from "../../stores/features/projectsTables";
import type { NotesTabView } from "./notesScreenServices";

export const notesTabs = ["notes", "todo", "done", "search"] as const;

export type NotesTab = (typeof notesTabs)[number];

/** The UI store's tab; anything else is the Notes tab. */
export const asNotesTab = (tab: string): NotesTab =>
  (notesTabs as readonly string[]).includes(tab) ? (tab as NotesTab) : "notes";

/** Search looks through the notes feed's view. */
export const tabView = (tab: NotesTab): NotesTabView => (tab === "search" ? "notes" : tab);

/** The feed's filter for the view and the sidebar's selection; undefined when nothing narrows it. */
export function tabFilter(view: NotesTabView, selection: ProjectView): NoteFilter | undefined {
  const filter = feedViewFilter(view, {}, null, selection) ?? {};
  return Object.keys(filter).length === 0 ? undefined : filter;
}
