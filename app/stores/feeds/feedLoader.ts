// Loading the note feeds for what the window shows: the view (the feed), the project selection,
// the archived switch and, for the tag view, the tag.
import { useMemo } from "react";
import type { NoteFilter } from "../../db/noteFilter";
import { isAbortError } from "../../state/corvel";
import { useDb } from "../../state/tarnlet-react";
import type { FeedStore } from "./feedStore";
import { readProjectView } from "../features/projectsOps";
import type { ProjectView } from "../features/projectsTables";
import type { ActiveFeed, FeedView, UiStore } from "../page/uiStore";

export interface FeedViewOptions {
  view?: FeedView;
  /** Named at all (even as undefined): replaces the selection; undefined means all projects. */
  projectId?: string | null;
  showArchived?: boolean;
  tag?: string;
}

export type NoteFeedsOptions = Omit<FeedViewOptions, "view">;

/** What the loader reads and runs; in the window, the UI store, the projects view and the feeds. */
export interface FeedLoaderDeps {
  activeFeed: () => ActiveFeed | null;
  selection: () => ProjectView;
  /** Starts the named feed's load; null loads every note. */
  load: (view: FeedView, filter: NoteFilter | null) => Promise<unknown>;
}

export interface FeedLoader {
  loadFeedView: (options?: FeedViewOptions) => Promise<void>;
  reloadNoteFeeds: (options?: NoteFeedsOptions) => Promise<void>;
}

/** The filter for the view, or undefined when the view has nothing to load (a tag view without a tag). */
export function feedViewFilter(
  view: FeedView,
  options: FeedViewOptions,
  activeFeed: ActiveFeed | null,
  selection: ProjectView,
): NoteFilter | undefined {
  if (view === "tag") {
    const tag = options.tag ?? (activeFeed?.view === "tag" ? activeFeed.tag : undefined);
    return tag === undefined ? undefined : { tags: [tag] };
  }
  const projectId = "projectId" in options ? options.projectId : selection.selectedProjectId;
  const showArchived = options.showArchived ?? selection.showArchived;
  const filter: NoteFilter = {};
  if (projectId !== undefined) filter.projectId = projectId;
  if (view === "todo") Object.assign(filter, { isTask: true, isDone: false });
  if (view === "done") Object.assign(filter, { isTask: true, isDone: true });
  if (!showArchived && view !== "done") filter.archived = false;
  return filter;
}

export function createFeedLoader(deps: FeedLoaderDeps): FeedLoader {
  async function loadFeedView(options: FeedViewOptions = {}): Promise<void> {
    const activeFeed = deps.activeFeed();
    const view = options.view ?? activeFeed?.view;
    if (view === undefined) return;
    const filter = feedViewFilter(view, options, activeFeed, deps.selection());
    if (filter === undefined) return;
    try {
      await deps.load(view, Object.keys(filter).length === 0 ? null : filter);
    } catch (e) {
      // A newer load of the same feed replaced this one: that load shows the result.
      if (!isAbortError(e)) throw e;
    }
  }

  async function reloadNoteFeeds(options: NoteFeedsOptions = {}): Promise<void> {
    const views = ["notes", "todo", "done"] as const;
    await Promise.all(views.map((view) => loadFeedView({ ...options, view })));
  }

  return { loadFeedView, reloadNoteFeeds };
}

/**
 * The loader over the window's stores: the active feed of `ui`, the project view of the state
 * database, and the feeds by name (both accessors kept the same between renders).
 */
export function useFeedLoader(
  ui: () => UiStore,
  feed: (view: FeedView) => Pick<FeedStore, "operations">,
): FeedLoader {
  const db = useDb();
  return useMemo(
    () =>
      createFeedLoader({
        activeFeed: () => ui().get("activeFeed"),
        selection: () => readProjectView(db),
        load: (view, filter) => feed(view).operations.load(filter).promise,
      }),
    [ui, feed, db],
  );
}
