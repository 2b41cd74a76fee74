// Applying a change of the notes to a feed's window without reloading it: rows leave, rows
// arrive at their place, and the window keeps its size limit.
import type { FeedNoteRow, NoteFilter } from "../../db";

import { feedPageSize } from "./feedConstants";
import { matchesNoteFilter } from "./feedFilter";
import {
  chunkPages,
  compareNotes,
  flattenPages,
  makePage,
  pageCursor,
  sameCursor,
  trimWindow,
  type FeedCursor,
  type FeedPage,
} from "./feedPages";
import type { FeedState, RoutedNotesChange } from "./feedState";

/** How many matching notes lie before a window's first note, counted after the change. */
export interface CountBefore {
  readonly cursor: FeedCursor;
  readonly count: number;
}

export interface ChangePlan {
  /** Ids to take out of the window: deleted ones and every changed row, re-placed when it still belongs. */
  readonly remove: ReadonlySet<string>;
  /** Rows that belong to the feed, each once. */
  readonly add: readonly FeedNoteRow[];
}

/** The rows of a change that pass the filter without its tags: those `matchingIds` must confirm. */
export function tagCandidates(change: RoutedNotesChange, filter: NoteFilter): string[] {
  const ids = new Set<string>();
  for (const row of [...change.updated, ...change.added]) if (matchesNoteFilter(row, filter)) ids.add(row.id);
  return [...ids];
}

/** What the change does to a feed of `filter`; `tagged` holds the candidates the database matched, with tags. */
export function planChange(
  change: RoutedNotesChange,
  filter: NoteFilter | undefined,
  tagged: ReadonlySet<string> | undefined,
): ChangePlan {
  const belongs = (row: FeedNoteRow): boolean =>
    matchesNoteFilter(row, filter) && (tagged === undefined || tagged.has(row.id));
  const remove = new Set(change.deleted);
  const add = new Map<string, FeedNoteRow>();
  for (const row of [...change.updated, ...change.added]) {
    // An added row already shown is re-placed like an updated one, never shown twice.
    remove.add(row.id);
    if (belongs(row)) add.set(row.id, row);
  }
  return { remove, add: [...add.values()] };
}

/**
 * The total of a feed without a filter, by arithmetic: only for changes without deletions (the
 * deleted ids may never have counted, so those are counted again). Rows that are no ordinary
 * notes never count.
 */
export function totalWithoutFilter(oldTotal: number, change: RoutedNotesChange): number {
  return oldTotal + change.added.filter((row) => matchesNoteFilter(row, undefined)).length;
}

function sortedPage(notes: FeedNoteRow[]): FeedPage {
  return makePage([...notes].sort(compareNotes));
}

function placeRows(
  state: FeedState,
  pages: FeedPage[],
  rows: readonly FeedNoteRow[],
): FeedPage[] | undefined {
  if (rows.length === 0) return undefined;
  if (pages.length === 0) return [sortedPage([...rows])];
  const oldest = pages[0]!.notes[0]!;
  const newest = pages[pages.length - 1]!.notes.at(-1)!;
  const grown = pages.map((p) => [...p.notes]);
  const touched = new Set<number>();
  for (const row of rows) {
    // Outside the window while more lies beyond that edge: paging reaches it.
    if (state.hasOlder && compareNotes(row, oldest) < 0) continue;
    if (state.hasNewer && compareNotes(row, newest) > 0) continue;
    let target = pages.findIndex((p) => compareNotes(p.notes.at(-1)!, row) >= 0);
    if (target < 0) target = pages.length - 1;
    grown[target]!.push(row);
    touched.add(target);
  }
  if (touched.size === 0) return undefined;
  return grown.map((notes, i) => (touched.has(i) ? sortedPage(notes) : pages[i]!));
}

/**
 * The state after the change, against the state as it is now; the same object when nothing
 * changed. `total` is the new number of matching notes; `before`, for a window with notes beyond
 * both ends, tells where it now starts.
 */
export function applyChange(
  state: FeedState,
  plan: ChangePlan,
  total: number,
  before?: CountBefore,
): FeedState {
  let removed = false;
  const kept: FeedPage[] = [];
  for (const page of state.pages) {
    const notes = page.notes.filter((n) => !plan.remove.has(n.id));
    if (notes.length !== page.notes.length) removed = true;
    if (notes.length > 0) kept.push(notes.length === page.notes.length ? page : makePage(notes));
  }
  const placed = placeRows(state, kept, plan.add);
  // The count is of notes before the first note of the window it was made for.
  const counted = before !== undefined && sameCursor(pageCursor(state.pages[0], "oldest"), before.cursor);
  const startAt = (size: number, evicted: number): number => {
    // A window that reaches the newest note starts where the total says: notes that joined or
    // left before it (an old note given the tag, a deletion further up) move it.
    if (!state.hasNewer) return Math.max(0, total - size);
    return (counted ? before.count : state.startIndex) + evicted;
  };
  if (!removed && placed === undefined) {
    if (total === state.totalCount && !counted) return state;
    const startIndex = startAt(windowSize(state.pages), 0);
    if (total === state.totalCount && startIndex === state.startIndex) return state;
    return { ...state, totalCount: total, startIndex };
  }
  const { pages, evicted } = trimWindow(chunkPages(flattenPages(placed ?? kept), feedPageSize), "older");
  return {
    ...state,
    pages,
    totalCount: total,
    hasOlder: evicted > 0 ? true : state.hasOlder,
    startIndex: startAt(windowSize(pages), evicted),
  };
}

function windowSize(pages: readonly FeedPage[]): number {
  let n = 0;
  for (const page of pages) n += page.notes.length;
  return n;
}
