// The feed as a screen sees it. While the store reloads a whole filter, the earlier view stays on
// screen unchanged and asks for nothing, so the old rows do not flash away and no page is loaded
// into a window that is about to be replaced.
import { useMemo, useState } from "react";
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import type { NoteFilter } from "../../db";
import { isAbortError, type OperationHandle } from "../../state/corvel";
import { useStoreValue } from "../../state/corvel-react";
import { feedFilterKey } from "../../stores/feeds/feedFilter";
import { flattenPages } from "../../stores/feeds/feedPages";
import type { FeedStore } from "../../stores/feeds/feedStore";
import { getFeed } from "../../stores/session/sessionState";
import { createJumpFlag } from "./noteFeedFlag";
import type { NoteFeedView } from "./noteFeedView";

export type NoteFeedSource =
  | { store: FeedStore; view?: undefined; filter?: NoteFilter }
  | { view: string; store?: undefined; filter?: NoteFilter };

const nothing = (): void => undefined;

/** Runs a feed operation for its effect; a failure is logged, a replaced call is not one. */
function fireAndLog(name: string, handle: OperationHandle<unknown>): void {
  handle.promise.catch((error: unknown) => {
    if (!isAbortError(error)) logger.warn(`[feed] ${name} failed: ${errorMessage(error)}`);
  });
}

/** The view to show for each new live one: the live one, or while it loads the last loaded one frozen. */
interface EarlierView {
  shown(live: NoteFeedView): NoteFeedView;
}

function createEarlierView(): EarlierView {
  let loaded: NoteFeedView | null = null;
  let frozen: NoteFeedView | null = null;
  return {
    shown(live) {
      if (!live.isLoading) {
        if (loaded !== live) frozen = null;
        loaded = live;
        return live;
      }
      if (loaded === null) return live;
      frozen ??= frozenView(loaded);
      return frozen;
    },
  };
}

function frozenView(view: NoteFeedView): NoteFeedView {
  return {
    ...view,
    isLoading: true,
    loadOlder: nothing,
    loadNewer: nothing,
    jumpTo: nothing,
    resetToLatest: nothing,
    invalidate: nothing,
    onPrependSettled: nothing,
  };
}

export function useNoteFeed(source: NoteFeedSource): NoteFeedView {
  const store = source.store ?? getFeed(source.view);
  const state = useStoreValue(store, "state");
  const [justJumped] = useState(createJumpFlag);

  // A jump started elsewhere (another screen) is carried out by the scroller just the same.
  const [seenAnchor, setSeenAnchor] = useState<string | null>(null);
  if (state.anchorId !== seenAnchor) {
    setSeenAnchor(state.anchorId);
    if (state.anchorId !== null) justJumped.set(true);
  }

  const filterKey = feedFilterKey(source.filter !== undefined ? source.filter : state.filter);
  const [heights, setHeights] = useState(() => ({ filterKey, cache: new Map<string, number>() }));
  if (heights.filterKey !== filterKey) setHeights({ filterKey, cache: new Map<string, number>() });
  const heightCache = heights.cache;
  const notes = useMemo(() => flattenPages(state.pages), [state.pages]);

  const operations = useMemo(() => {
    const ops = store.operations;
    const resetToLatest = (): void => fireAndLog("resetToLatest", ops.resetToLatest());
    return {
      loadOlder: () => fireAndLog("loadOlder", ops.loadOlder()),
      loadNewer: () => fireAndLog("loadNewer", ops.loadNewer()),
      jumpTo: (noteId: string) => {
        justJumped.set(true);
        const handle = ops.jumpTo({ noteId });
        // A note that is gone or outside the filter lands nowhere: nothing is being jumped to.
        handle.promise.then(
          (landed) => {
            if (landed === null) justJumped.set(false);
          },
          (error: unknown) => {
            if (!isAbortError(error)) justJumped.set(false);
          },
        );
        fireAndLog("jumpTo", handle);
      },
      resetToLatest,
      invalidate: resetToLatest,
      onPrependSettled: () => void ops.onPrependSettled(),
    };
  }, [store, justJumped]);

  const live = useMemo<NoteFeedView>(
    () => ({
      notes,
      hasOlder: state.hasOlder,
      hasNewer: state.hasNewer,
      totalCount: state.totalCount,
      startIndex: state.startIndex,
      anchorId: state.anchorId,
      heightCache,
      isLoading: state.isLoading,
      prependPending: state.prependPending,
      projectId: state.projectId,
      filter: state.filter,
      justJumped,
      ...operations,
    }),
    [state, notes, heightCache, justJumped, operations],
  );

  // The last view of a finished load, and the same frozen for while the store loads again. Held
  // beside React's state, as the jump flag is: set as state, every new window of a finished load
  // rendered the screen a second time before anything of the first render was used.
  const [earlier] = useState(createEarlierView);
  return earlier.shown(live);
}
