// The virtualised scroll position of a feed: every matching note is a row, the loaded window's rows
// are notes and the rest fixed-height placeholders. It starts at the bottom, loads pages as an edge
// of the window comes near, keeps the view steady when older notes are put in above (WebKit has no
// scroll anchoring of its own, and Chromium's is switched off on the element), follows new notes
// while the view is at the bottom and lands jumps at the centre.
import { useVirtualizer, type VirtualItem, type Virtualizer } from "@tanstack/react-virtual";
import { type RefObject, useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { feedOverscan, feedPrefetchRows } from "../../stores/feeds/feedConstants";
import { estimateNoteHeight } from "../../stores/feeds/noteHeight";
import { afterFirstScreen, firstScreenPending } from "../../stores/session/firstScreen";
import type { NoteFeedView } from "./noteFeedView";

/** Rows beyond the visible ones in the list's first frame. */
const openingOverscan = 3;
/** Height of a row outside the loaded window. */
export const unloadedRowHeight = 80;
const listPaddingTop = 8;
/** Nearer than this to the end counts as at the bottom. */
const atBottomDistance = 80;
/** A jump is over this long after it lands. */
const jumpSettleMs = 300;

export interface FeedScrollerOptions {
  /** Names what is shown; a new key starts the list afresh. */
  resetKey: string;
  /** The notes being edited anywhere (the UI store's `editingNoteIds`): while any is, growing rows do not pull the view down. */
  editingNoteIds?: readonly string[];
  /** Whether the guide added the note in the last 2000 ms (the state database's `isGuideNoteJustAdded`). */
  isGuideNoteJustAdded?: (noteId: string) => boolean;
}

export interface FeedScroller {
  /** The scrolling element. */
  scrollContainerRef: RefObject<HTMLDivElement | null>;
  /** The list's own element inside it, `totalSize` high. */
  containerRef: RefObject<HTMLDivElement | null>;
  virtualizer: Virtualizer<HTMLDivElement, Element>;
  /** The rows to render, overscan included. */
  virtualItems: VirtualItem[];
  totalSize: number;
  /** First and last visible row, overscan excluded (-1 when none). */
  rangeStartIndex: number;
  rangeEndIndex: number;
  /** Read it when the value is needed now; `isAtBottomState` is the same for rendering. */
  isAtBottom: { readonly current: boolean };
  isAtBottomState: boolean;
  scrollToEnd(): void;
}

/** A row that was visible when older notes were asked for, and its distance from the viewport's top. */
interface PrependAnchor {
  index: number;
  distance: number;
}

interface ScrollerFlags {
  resetKey: string;
  initialPending: boolean;
  reEstimate: boolean;
  anchor: PrependAnchor | null;
  atBottom: boolean;
}

const freshFlags = (resetKey: string): ScrollerFlags => ({
  resetKey,
  initialPending: true,
  reEstimate: true,
  anchor: null,
  atBottom: false,
});

const noneEditing: readonly string[] = [];
const neverJustAdded = (): boolean => false;

/** Whether a list not yet started goes to its bottom now: its window is loaded, and no jump lands. */
function opensAtBottom(
  isLoading: boolean,
  totalCount: number,
  justJumped: NoteFeedView["justJumped"],
): boolean {
  return !isLoading && totalCount > 0 && !justJumped.current;
}

/**
 * The note of row `index` when the window holds it. The position is checked first: a row above
 * the window would read the array at a negative position, which is no array index but a property
 * name made from the number, and most rows of a long list are above the window.
 */
function loadedNote<T>(notes: readonly T[], startIndex: number, index: number): T | undefined {
  const position = index - startIndex;
  return position >= 0 && position < notes.length ? notes[position] : undefined;
}

function distanceFromEnd(element: HTMLElement): number {
  return element.scrollHeight - element.scrollTop - element.clientHeight;
}

/**
 * Moves the view to `offset` as a correction, not as a scroll of its own: the virtualizer holds a
 * position it was told to scroll to as not reached until the scroll event reports it, and until
 * then it leaves rows above the view that get their first measurement (the notes just put in)
 * uncompensated, which moves the view by their estimates' error. Taking the position at once, as
 * the virtualizer does for its own corrections, lets it compensate them.
 */
function correctTo(
  virtualizer: Virtualizer<HTMLDivElement, Element>,
  element: HTMLElement,
  offset: number,
): void {
  virtualizer.scrollToOffset(offset);
  if (Math.abs(element.scrollTop - offset) < 1) virtualizer.scrollOffset = offset;
}

export function useFeedScroller(view: NoteFeedView, options: FeedScrollerOptions): FeedScroller {
  const { resetKey, editingNoteIds = noneEditing, isGuideNoteJustAdded = neverJustAdded } = options;
  const scrollContainerRef = useRef<HTMLDivElement>(null);
  const containerRef = useRef<HTMLDivElement>(null);
  const { notes, startIndex, heightCache, totalCount, justJumped } = view;

  const flagsRef = useRef<ScrollerFlags>(freshFlags(resetKey));
  if (flagsRef.current.resetKey !== resetKey) flagsRef.current = freshFlags(resetKey);
  const flags = flagsRef.current;
  // A list whose window is already loaded when it mounts starts at the bottom in its first layout
  // effects (below); the state starts as they leave it, so that they cause no second render before
  // the first paint. A new key starts the state afresh, but the mount already has it fresh.
  const [isAtBottomState, setAtBottomState] = useState(() =>
    opensAtBottom(view.isLoading, totalCount, justJumped),
  );
  const setAtBottom = useCallback((value: boolean) => {
    flagsRef.current.atBottom = value;
    setAtBottomState(value);
  }, []);
  const keyShown = useRef(resetKey);
  useLayoutEffect(() => {
    if (keyShown.current === resetKey) return;
    keyShown.current = resetKey;
    setAtBottomState(false);
  }, [resetKey]);

  // What the callbacks of frames, timers and scroll events read: the latest render's values.
  const latest = useRef({ view, editingNoteIds, isGuideNoteJustAdded });
  latest.current = { view, editingNoteIds, isGuideNoteJustAdded };

  // Both are asked for every row of the list (10^4 and more), loaded or not, whenever the rows'
  // positions are worked out again.
  const estimateSize = useCallback(
    (index: number): number => {
      const note = loadedNote(notes, startIndex, index);
      if (note === undefined) return unloadedRowHeight;
      return heightCache.get(note.id) ?? estimateNoteHeight(note);
    },
    [notes, startIndex, heightCache],
  );
  // Loaded rows are keyed by note, so a size measured once follows the note wherever it lands.
  const getItemKey = useCallback(
    (index: number): string | number => loadedNote(notes, startIndex, index)?.id ?? index,
    [notes, startIndex],
  );

  // The first frame renders the rows in view and a few beyond them only; the full overscan, rows
  // no one sees yet, follows once that frame is out, and in the window's first screen once that
  // screen is up.
  const [opened, setOpened] = useState(false);
  useEffect(() => {
    let live = true;
    let id: number | undefined;
    if (firstScreenPending()) void afterFirstScreen().then(() => live && setOpened(true));
    else id = requestAnimationFrame(() => setOpened(true));
    return () => {
      live = false;
      if (id !== undefined) cancelAnimationFrame(id);
    };
  }, []);

  // The virtualizer is a mutable object the compiler cannot memoise around; this hook reads it
  // by hand where it needs to.
  // eslint-disable-next-line react-hooks/incompatible-library
  const virtualizer = useVirtualizer<HTMLDivElement, Element>({
    count: totalCount,
    getScrollElement: () => scrollContainerRef.current,
    estimateSize,
    getItemKey,
    overscan: opened ? feedOverscan : openingOverscan,
    paddingStart: listPaddingTop,
    // The list opens at its end and renders no rows until its own height is known, which the
    // virtualizer reads as it mounts: the render that follows before the first paint has the last
    // rows that fill the view (a position past the end counts as the end). Against the window's
    // height the first render had a third more rows than the view, and the rows moved again in a
    // third render once the opening scroll reached the virtualizer.
    initialRect: { width: window.innerWidth, height: 0 },
    initialOffset: (instance) => instance.getTotalSize(),
  });
  const virtualItems = virtualizer.getVirtualItems();
  const totalSize = virtualizer.getTotalSize();
  const range = virtualizer.range;
  const rangeStartIndex = range?.startIndex ?? -1;
  const rangeEndIndex = range?.endIndex ?? -1;

  // Frames and timers of this list, dropped on a reset and at unmount. Dropped as a layout effect:
  // its cleanup runs before the new key's layout effects ask for their frames (a jump landing
  // in a list whose rows are already there); a passive one would run after them and drop those too,
  // leaving the new list never started, its at-bottom flag down at the very end.
  const pending = useRef({ frames: new Set<number>(), jumpTimer: undefined as number | undefined });
  const onFrame = useCallback((work: () => void) => {
    const frames = pending.current.frames;
    const id = requestAnimationFrame(() => {
      frames.delete(id);
      work();
    });
    frames.add(id);
  }, []);
  useLayoutEffect(() => {
    const timers = pending.current;
    return () => {
      for (const id of timers.frames) cancelAnimationFrame(id);
      timers.frames.clear();
      window.clearTimeout(timers.jumpTimer);
    };
  }, [resetKey]);

  const scrollToLastRow = useCallback(() => {
    const count = latest.current.view.totalCount;
    if (count > 0) virtualizer.scrollToIndex(count - 1, { align: "end" });
  }, [virtualizer]);

  const newestJustAddedByGuide = (): boolean => {
    const { view: v, isGuideNoteJustAdded: justAdded } = latest.current;
    const newest = v.notes[v.notes.length - 1];
    return !v.hasNewer && newest !== undefined && justAdded(newest.id);
  };

  // Loading older and newer pages as the visible rows come near an edge of the window.
  const checkEdges = useCallback(() => {
    const v = latest.current.view;
    const f = flagsRef.current;
    const visible = virtualizer.range;
    if (visible === null || f.initialPending || v.justJumped.current || v.prependPending || v.isLoading)
      return;
    // A scroll written but not yet reported (WebKit can take a few hundred milliseconds over the
    // opening one) leaves the range at the old position: at the top, which would load older notes.
    const element = scrollContainerRef.current;
    if (element === null || Math.abs((virtualizer.scrollOffset ?? 0) - element.scrollTop) > 1) return;
    if (f.anchor === null && v.hasOlder && visible.startIndex - v.startIndex < feedPrefetchRows) {
      const offset = virtualizer.scrollOffset ?? 0;
      const top = virtualizer.getVirtualItems().find((item) => item.start >= offset);
      if (top !== undefined) {
        f.anchor = { index: top.index, distance: top.start - offset };
        v.loadOlder();
      }
    }
    const lastLoaded = v.startIndex + v.notes.length - 1;
    if (v.hasNewer && lastLoaded - visible.endIndex < feedPrefetchRows) v.loadNewer();
  }, [virtualizer]);

  // Measured heights outlive the rows: scrolling back estimates nothing already seen.
  useLayoutEffect(() => {
    for (const item of virtualItems) {
      const note = notes[item.index - startIndex];
      if (note !== undefined && item.size > 0) heightCache.set(note.id, item.size);
    }
  });

  // After a reset, the first window shown is estimated afresh.
  useLayoutEffect(() => {
    if (flags.reEstimate && !view.isLoading) {
      flags.reEstimate = false;
      virtualizer.measure();
    }
  }, [notes, view.isLoading, flags, virtualizer]);

  // A window that changed otherwise than by the prepend asked for leaves nothing to hold on to.
  useLayoutEffect(() => {
    if (!view.prependPending) flags.anchor = null;
  }, [notes, view.hasOlder, flags]); // eslint-disable-line react-hooks/exhaustive-deps

  // Starting at the bottom, before the first paint: the first frame shows the newest rows.
  useLayoutEffect(() => {
    if (!flags.initialPending || !opensAtBottom(view.isLoading, totalCount, justJumped)) return;
    scrollToLastRow();
    setAtBottom(true);
    flags.initialPending = false;
  }, [notes, view.isLoading, totalCount, flags, justJumped, scrollToLastRow, setAtBottom]);

  // A view that comes within reach of the end without scrolling (the list
  // shrinks as estimated rows are measured, or the view grows) gets no scroll event: that is read
  // whenever the view or the list changes size too. Only the scroll and the growth below clear it.
  const reachedBottom = useCallback((): boolean => {
    const element = scrollContainerRef.current;
    const f = flagsRef.current;
    return (
      element !== null &&
      element.clientHeight > 0 &&
      !f.atBottom &&
      !f.initialPending &&
      !latest.current.view.justJumped.current &&
      distanceFromEnd(element) < atBottomDistance
    );
  }, []);

  // Landing a jump: centred, and once more after the sizes around it have settled.
  useLayoutEffect(() => {
    if (!justJumped.current || view.anchorId === null) return;
    const position = notes.findIndex((note) => note.id === view.anchorId);
    if (position < 0) return;
    flags.initialPending = false;
    setAtBottom(false);
    const index = startIndex + position;
    onFrame(() => {
      virtualizer.scrollToIndex(index, { align: "center" });
      onFrame(() => {
        virtualizer.scrollToIndex(index, { align: "center" });
        window.clearTimeout(pending.current.jumpTimer);
        pending.current.jumpTimer = window.setTimeout(() => {
          justJumped.set(false);
          // A note near the end lands within reach of it: that view is at the bottom.
          if (reachedBottom()) setAtBottom(true);
          checkEdges();
        }, jumpSettleMs);
      });
    });
  }, [view.anchorId, startIndex]); // eslint-disable-line react-hooks/exhaustive-deps

  // Keeping the view steady before the rows put in above are painted.
  useLayoutEffect(() => {
    if (!view.prependPending) return;
    const anchor = flags.anchor;
    flags.anchor = null;
    const element = scrollContainerRef.current;
    if (anchor !== null && element !== null) {
      virtualizer.getVirtualItems();
      const row = virtualizer.measurementsCache[anchor.index];
      if (row !== undefined) correctTo(virtualizer, element, row.start - anchor.distance);
    }
    view.onPrependSettled();
  }, [view.prependPending]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(checkEdges);

  // At-bottom tracking.
  useEffect(() => {
    const element = scrollContainerRef.current;
    if (element === null) return;
    const onScroll = (): void => {
      if (latest.current.view.justJumped.current) return;
      const atBottom = distanceFromEnd(element) < atBottomDistance;
      if (atBottom !== flagsRef.current.atBottom) setAtBottom(atBottom);
      checkEdges();
    };
    const onResize = (): void => {
      if (reachedBottom()) setAtBottom(true);
    };
    element.addEventListener("scroll", onScroll, { passive: true });
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(onResize) : null;
    observer?.observe(element);
    return () => {
      element.removeEventListener("scroll", onScroll);
      observer?.disconnect();
    };
  }, [checkEdges, setAtBottom, reachedBottom]);

  // Following new notes at the bottom. Runs before the sticking below, which may clear the flag
  // for the very growth a new note brings.
  useLayoutEffect(() => {
    if (flags.initialPending || justJumped.current || view.isLoading || totalCount === 0) return;
    if (view.hasNewer || !flags.atBottom || newestJustAddedByGuide()) return;
    onFrame(scrollToLastRow);
  }, [totalCount, view.hasNewer]); // eslint-disable-line react-hooks/exhaustive-deps

  // Sticking to the bottom as rows grow there.
  useLayoutEffect(() => {
    const element = scrollContainerRef.current;
    if (reachedBottom()) setAtBottom(true);
    if (element === null || justJumped.current || editingNoteIds.length > 0 || !flags.atBottom) return;
    const distance = distanceFromEnd(element);
    if (distance >= atBottomDistance) {
      setAtBottom(false);
      return;
    }
    if (newestJustAddedByGuide()) return;
    if (distance > 1) virtualizer.scrollToOffset(element.scrollHeight - element.clientHeight);
  }, [totalSize]); // eslint-disable-line react-hooks/exhaustive-deps

  const scrollToEnd = useCallback(() => {
    justJumped.set(false);
    onFrame(() => {
      scrollToLastRow();
      setAtBottom(true);
    });
  }, [justJumped, onFrame, scrollToLastRow, setAtBottom]);

  return {
    scrollContainerRef,
    containerRef,
    virtualizer,
    virtualItems,
    totalSize,
    rangeStartIndex,
    rangeEndIndex,
    isAtBottom: {
      get current() {
        return flagsRef.current.atBottom;
      },
    },
    isAtBottomState,
    scrollToEnd,
  };
}
