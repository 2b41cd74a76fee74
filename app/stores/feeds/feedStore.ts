// stores/feeds/: the note feeds: a feed's pages and its store, the registry that routes each change
// to the loaded feeds, the loader for what the window shows, the search results and the jump to a
// note.

// A feed: the window of at most feedWindowLimit notes that the notes list shows, paged on
// (created_at, id) from the notes repository and kept up to date by the changes routed to it.
import { chunkArray, type NoteFilter, type FeedNoteRow, type NotesRepository } from "../../db";
import { markStartup } from "../../host/startupMarks";
import { AbortError, createStore, sleep } from "../../state/corvel";

import { applyChange, planChange, tagCandidates, totalWithoutFilter } from "./feedChange";
import { feedPageSize } from "./feedConstants";
import { feedFilterKey } from "./feedFilter";
import { logFeedOperation } from "./feedLog";
import { chunkPages, makePage, pageCursor, sameCursor, trimWindow } from "./feedPages";
import { initialFeedState, type FeedState, type RoutedNotesChange } from "./feedState";

const anchorHighlightMs = 1500;
// Well below SQLite's 32,766 bound parameters, leaving room for the filter's own.
const idsPerMembershipQuery = 10_000;

/** The operations that replace or grow the window; a change waits until none of them runs. */
const loaders = ["load", "loadOlder", "loadNewer", "jumpTo", "resetToLatest"] as const;

export interface JumpRequest {
  noteId: string;
  /** null: all notes; absent: the feed's current filter. */
  filter?: NoteFilter | null;
}

function wantedFilter(
  arg: NoteFilter | null | undefined,
  current: NoteFilter | undefined,
): NoteFilter | undefined {
  if (arg === null) return undefined;
  return arg ?? current;
}

/** `base` with `window` put in and `filter` (absent: all notes) as its filter. */
function withWindow(base: FeedState, window: Partial<FeedState>, filter: NoteFilter | undefined): FeedState {
  const next: { -readonly [K in keyof FeedState]: FeedState[K] } = {
    ...base,
    ...window,
    projectId: filter?.projectId ?? null,
  };
  if (filter === undefined) delete next.filter;
  else next.filter = filter;
  return next;
}

/** No note added, and every note updated only edited in place (see `NotesChange.edited`). */
function onlyEdited(change: RoutedNotesChange): boolean {
  if (change.added.length > 0) return false;
  const edited = new Set(change.edited);
  return change.updated.every((row) => edited.has(row.id));
}

const hasTags = (filter: NoteFilter): boolean => filter.tags !== undefined && filter.tags.length > 0;

function checkNotAborted(signal: AbortSignal): void {
  if (signal.aborted) throw new AbortError();
}

/** The ids among `ids` whose rows match the whole filter, asked in statements of bounded size. */
async function matchingInChunks(
  repo: NotesRepository,
  ids: readonly string[],
  filter: NoteFilter,
): Promise<Set<string>> {
  const found = new Set<string>();
  for (const chunk of chunkArray(ids, idsPerMembershipQuery)) {
    for (const id of await repo.matchingIds(chunk, filter)) found.add(id);
  }
  return found;
}

export function createFeedStore(repo: NotesRepository) {
  return createStore({ state: initialFeedState }, ({ get, set, operations }) => {
    const state = (): FeedState => get("state");
    const log = (operation: string, request?: Record<string, unknown>): void =>
      logFeedOperation(operation, state(), request);

    /** The newest page of `filter` and the count, as the state's new window. */
    async function latest(filter: NoteFilter | undefined, signal: AbortSignal): Promise<Partial<FeedState>> {
      const { rows, total: count } = await repo.newestPage(feedPageSize, filter);
      markStartup("first feed read");
      checkNotAborted(signal);
      return {
        pages: rows.length > 0 ? [makePage([...rows].reverse())] : [],
        totalCount: count,
        startIndex: Math.max(0, count - rows.length),
        hasOlder: rows.length === feedPageSize,
        hasNewer: false,
        isLoading: false,
        anchorId: null,
        prependPending: false,
      };
    }

    return {
      load: {
        type: "async",
        concurrency: "cancelPrevious",
        // A load of the filter already shown keeps the window and where the list stands in it.
        resolve: (arg?: NoteFilter | null): FeedState | undefined => {
          const current = state();
          const filter = wantedFilter(arg, current.filter);
          return !current.isLoading && feedFilterKey(filter) === feedFilterKey(current.filter)
            ? current
            : undefined;
        },
        execute: async (arg: NoteFilter | null | undefined, signal: AbortSignal): Promise<FeedState> => {
          const filter = wantedFilter(arg, state().filter);
          log("load", { filter: filter ?? null });
          const window = await latest(filter, signal);
          const next = withWindow(state(), window, filter);
          set("state", next);
          return next;
        },
      },

      loadOlder: {
        type: "async",
        concurrency: "deduplicate",
        execute: async (_: undefined, signal: AbortSignal): Promise<FeedNoteRow[]> => {
          log("loadOlder");
          const { filter, pages } = state();
          const cursor = pageCursor(pages[0], "oldest");
          const rows = await repo.listPage(cursor, "older", feedPageSize, filter);
          checkNotAborted(signal);
          const now = state();
          // The window moved meanwhile (replaced, or trimmed by a load at the other end): these
          // rows no longer join it without a gap.
          if (!sameCursor(pageCursor(now.pages[0], "oldest"), cursor) || now.filter !== filter) return [];
          if (rows.length === 0) {
            set("state", { ...now, hasOlder: false });
            return [];
          }
          const older = [...rows].reverse();
          const trimmed = trimWindow([makePage(older), ...now.pages], "newer");
          set("state", {
            ...now,
            pages: trimmed.pages,
            startIndex: Math.max(0, now.startIndex - older.length),
            prependPending: true,
            hasOlder: rows.length === feedPageSize,
            hasNewer: trimmed.pages.length < now.pages.length + 1 ? true : now.hasNewer,
          });
          return older;
        },
      },

      loadNewer: {
        type: "async",
        concurrency: "deduplicate",
        execute: async (_: undefined, signal: AbortSignal): Promise<FeedNoteRow[]> => {
          log("loadNewer");
          const { filter, pages } = state();
          const cursor = pageCursor(pages[pages.length - 1], "newest");
          const rows = await repo.listPage(cursor, "newer", feedPageSize, filter);
          checkNotAborted(signal);
          const now = state();
          if (
            !sameCursor(pageCursor(now.pages[now.pages.length - 1], "newest"), cursor) ||
            now.filter !== filter
          )
            return [];
          if (rows.length === 0) {
            set("state", { ...now, hasNewer: false });
            return [];
          }
          const { pages: kept, evicted } = trimWindow([...now.pages, makePage(rows)], "older");
          set("state", {
            ...now,
            pages: kept,
            startIndex: now.startIndex + evicted,
            hasNewer: rows.length === feedPageSize,
            hasOlder: evicted > 0 ? true : now.hasOlder,
          });
          return rows;
        },
      },

      jumpTo: {
        type: "async",
        concurrency: "cancelPrevious",
        execute: async (request: JumpRequest, signal: AbortSignal): Promise<FeedState | null> => {
          const filter = wantedFilter(request.filter, state().filter);
          log("jumpTo", { noteId: request.noteId, filter: filter ?? null });
          const [rows, count] = await Promise.all([
            repo.listAround(request.noteId, feedPageSize, feedPageSize - 1, filter),
            repo.countAll(filter),
          ]);
          if (!rows.some((r) => r.id === request.noteId)) return null;
          const before = await repo.countBefore(rows[0]!, filter);
          checkNotAborted(signal);
          const next = withWindow(
            state(),
            {
              pages: chunkPages(rows, feedPageSize),
              totalCount: count,
              startIndex: before,
              hasOlder: before > 0,
              hasNewer: before + rows.length < count,
              anchorId: request.noteId,
              isLoading: false,
              prependPending: false,
            },
            filter,
          );
          set("state", next);
          void operations.scheduleAnchorClear();
          return next;
        },
      },

      resetToLatest: {
        type: "async",
        concurrency: "cancelPrevious",
        execute: async (_: undefined, signal: AbortSignal): Promise<FeedState> => {
          log("resetToLatest");
          const window = await latest(state().filter, signal);
          const next: FeedState = { ...state(), ...window };
          set("state", next);
          return next;
        },
      },

      handleNotesChanged: {
        type: "async",
        concurrency: "enqueue",
        waitFor: () => loaders,
        execute: async (change: RoutedNotesChange, signal: AbortSignal): Promise<void> => {
          log("handleNotesChanged", {
            added: change.added.length,
            updated: change.updated.length,
            deleted: change.deleted.length,
          });
          const start = state();
          // Never loaded: there is no window to keep up to date.
          if (start.isLoading) return;
          const { filter } = start;
          const tagged =
            filter !== undefined && hasTags(filter)
              ? await matchingInChunks(repo, tagCandidates(change, filter), filter)
              : undefined;
          const plan = planChange(change, filter, tagged);
          // Without a filter a deleted id may never have counted (a profile note, a note
          // deleted before): only a count tells. Notes only edited in place keep the count of
          // a filter that reads no tags.
          const countTotal =
            change.deleted.length > 0 || (filter !== undefined && (hasTags(filter) || !onlyEdited(change)));
          // Between two unloaded stretches only a count tells where the window now starts.
          const first = start.hasOlder && start.hasNewer ? pageCursor(start.pages[0], "oldest") : null;
          const [counted, before] = await Promise.all([
            countTotal ? repo.countAll(filter) : undefined,
            first === null ? undefined : repo.countBefore(first, filter),
          ]);
          checkNotAborted(signal);
          const now = state();
          // A window of another filter, or none, took its place meanwhile and was read after
          // this change was made.
          if (now.isLoading || feedFilterKey(now.filter) !== feedFilterKey(filter)) return;
          const total = counted ?? totalWithoutFilter(now.totalCount, change);
          const place = first === null || before === undefined ? undefined : { cursor: first, count: before };
          set("state", applyChange(now, plan, total, place));
        },
      },

      onPrependSettled: {
        type: "sync",
        execute: (): void => {
          log("onPrependSettled");
          set("state", { ...state(), prependPending: false });
        },
      },

      scheduleAnchorClear: {
        type: "async",
        concurrency: "cancelPrevious",
        execute: async (_: undefined, signal: AbortSignal): Promise<void> => {
          log("scheduleAnchorClear");
          await sleep(anchorHighlightMs, signal);
          operations.clearAnchor();
        },
      },

      clearAnchor: {
        type: "sync",
        execute: (): void => {
          log("clearAnchor");
          if (state().anchorId !== null) set("state", { ...state(), anchorId: null });
        },
      },

      reset: {
        type: "sync",
        execute: (): void => {
          log("reset");
          set("state", initialFeedState);
        },
      },
    };
  });
}

export type FeedStore = ReturnType<typeof createFeedStore>;
