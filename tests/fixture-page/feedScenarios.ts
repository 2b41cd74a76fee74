// What the browser tests of the feed scroller do inside the page, so that every engine runs the
// very same steps and measurements: each scenario drives the fixture's feed like a user or a sync
// would and returns plain figures for the test to judge.
import type { FeedFixtureHandle } from "./feedFixtures";

const scrollElement = (): HTMLElement => document.querySelector<HTMLElement>(".feed-scroll")!;
const rowElement = (index: number): HTMLElement | null =>
  document.querySelector<HTMLElement>(`[data-index="${index}"]`);

const frames = (n: number): Promise<void> =>
  new Promise((resolve) => {
    let left = n;
    const step = (): void => {
      left -= 1;
      if (left <= 0) resolve();
      else requestAnimationFrame(step);
    };
    requestAnimationFrame(step);
  });
const sleep = (ms: number): Promise<void> => new Promise((resolve) => setTimeout(resolve, ms));

async function until(what: string, condition: () => boolean, timeoutMs = 5000): Promise<void> {
  const start = performance.now();
  while (!condition()) {
    if (performance.now() - start > timeoutMs) throw new Error(`timed out waiting for ${what}`);
    await frames(1);
  }
}

/** A row's top relative to the viewport's top; null when it is not rendered. */
function rowTop(index: number): number | null {
  const row = rowElement(index);
  return row === null ? null : row.getBoundingClientRect().top - scrollElement().getBoundingClientRect().top;
}

/**
 * The first rendered row whose top is at or below the viewport's top: the row a prepend keeps in
 * place (one cut by the top may be a placeholder that turns into a note of another height).
 */
function topRow(): { index: number; top: number } {
  const viewTop = scrollElement().getBoundingClientRect().top;
  const rows = [...document.querySelectorAll<HTMLElement>("[data-index]")]
    .map((row) => ({ index: Number(row.dataset.index), rect: row.getBoundingClientRect() }))
    .sort((a, b) => a.index - b.index);
  const row = rows.find((r) => r.rect.top >= viewTop - 0.5)!;
  return { index: row.index, top: row.rect.top - viewTop };
}

/** How far the newest row's bottom lies above the viewport's bottom (negative: below it). */
function bottomGap(feed: FeedFixtureHandle): number | null {
  const row = rowElement(feed.store.get("state").totalCount - 1);
  if (row === null) return null;
  return scrollElement().getBoundingClientRect().bottom - row.getBoundingClientRect().bottom;
}

async function buttonShown(): Promise<boolean> {
  await sleep(200); // the fade
  const style = getComputedStyle(document.querySelector(".scroll-to-bottom")!);
  return style.opacity === "1" && style.pointerEvents !== "none";
}

async function atBottomAfterOpening(feed: FeedFixtureHandle): Promise<void> {
  await until("the newest row", () => !feed.store.get("state").isLoading && bottomGap(feed) !== null);
  // The opening scroll settles over a few frames; a user's scroll comes after it.
  await frames(3);
  await sleep(300);
}

function createScenarios(feed: FeedFixtureHandle) {
  const state = () => feed.store.get("state");
  return {
    async opening() {
      await atBottomAfterOpening(feed);
      return {
        gap: bottomGap(feed),
        rows: state().totalCount,
        loaded: state().pages.reduce((n, p) => n + p.notes.length, 0),
        listHeight: document.querySelector<HTMLElement>(".feed-list")!.offsetHeight,
        scrollHeight: scrollElement().scrollHeight,
      };
    },

    async loadingOlder() {
      await atBottomAfterOpening(feed);
      const startBefore = state().startIndex;
      feed.notes.pause();
      let steps = 0;
      while (feed.loads.loadOlder === 0 && steps < 400) {
        scrollElement().scrollBy(0, -300);
        await frames(2);
        steps += 1;
      }
      await frames(2);
      const before = topRow();
      feed.notes.resume();
      await until("the older page", () => state().startIndex < startBefore && !state().prependPending);
      await frames(3);
      await sleep(100);
      return {
        before,
        after: rowTop(before.index),
        startBefore,
        startAfter: state().startIndex,
        loadOlder: feed.loads.loadOlder,
      };
    },

    async following() {
      await atBottomAfterOpening(feed);
      await feed.add("A note that just came in from another device.");
      await until("the new row", () => rowElement(state().totalCount - 1) !== null);
      await frames(4);
      const gapAtBottom = bottomGap(feed);

      scrollElement().scrollBy(0, -1500);
      await frames(3);
      await sleep(200);
      const before = topRow();
      await feed.add("Another note, while the list is scrolled up.");
      await until("the count", () => state().totalCount === 1002);
      await frames(4);
      return { gapAtBottom, before, after: rowTop(before.index), button: await buttonShown() };
    },

    async growing(editing: boolean) {
      await atBottomAfterOpening(feed);
      const newest = feed.notes.idAt(feed.notes.size - 1);
      if (editing) feed.ui.operations.setNoteEditing({ id: newest, editing: true });
      const row = rowElement(state().totalCount - 1)!;
      const heightBefore = row.offsetHeight;
      const scrollBefore = scrollElement().scrollTop;
      // Two lines more: growth the list sticks to when nobody is editing.
      await feed.setText(newest, `${row.textContent ?? ""} ${"grows ".repeat(20)}`);
      await until(
        "the taller row",
        () => (rowElement(state().totalCount - 1)?.offsetHeight ?? 0) > heightBefore,
      );
      await frames(4);
      return {
        grewBy: rowElement(state().totalCount - 1)!.offsetHeight - heightBefore,
        scrolledBy: scrollElement().scrollTop - scrollBefore,
        gap: bottomGap(feed),
      };
    },

    async anotherFilter() {
      await atBottomAfterOpening(feed);
      // The store swaps in the new filter and its newest page in one update, as a project chosen
      // in the sidebar does: the new list's rows are there when its key changes. (The notes here
      // take no filter: the same rows come back.)
      await feed.store.operations.load({ projectId: "home" }).promise;
      await frames(4);
      await sleep(300);
      return { gap: bottomGap(feed), button: await buttonShown() };
    },

    async jump() {
      await atBottomAfterOpening(feed);
      const id = feed.notes.idAt(300);
      const loads = { ...feed.loads };
      const noteRow = (): HTMLElement | null => document.querySelector<HTMLElement>(`[data-note-id="${id}"]`);
      // The store's highlight lasts 1.5 s, which a loaded machine can spend drawing the window:
      // watch the row from the start, and tell whether it was drawn while the store held it.
      let highlighted = false;
      let drawnWhileAnchored = false;
      const watch = new MutationObserver(() => {
        const row = noteRow();
        if (row === null || state().anchorId !== id) return;
        drawnWhileAnchored = true;
        highlighted ||= row.hasAttribute("data-highlighted");
      });
      watch.observe(scrollElement(), { subtree: true, childList: true, attributes: true });
      await feed.store.operations.jumpTo({ noteId: id }).promise;
      await until("the note's row", () => noteRow() !== null);
      await frames(3);
      watch.disconnect();
      const rect = noteRow()!.getBoundingClientRect();
      const view = scrollElement().getBoundingClientRect();
      const centreOffset = rect.top + rect.height / 2 - (view.top + view.height / 2);
      await sleep(250);
      return {
        startIndex: state().startIndex,
        loaded: state().pages.reduce((n, p) => n + p.notes.length, 0),
        hasNewer: state().hasNewer,
        centreOffset,
        highlighted,
        drawnWhileAnchored,
        pagesLoadedMeanwhile:
          feed.loads.loadOlder - loads.loadOlder + (feed.loads.loadNewer - loads.loadNewer),
        button: await buttonShown(),
      };
    },

    async pressButtonAfterJump() {
      await atBottomAfterOpening(feed);
      await feed.store.operations.jumpTo({ noteId: feed.notes.idAt(300) }).promise;
      await frames(3);
      await sleep(400);
      const resets = feed.loads.resetToLatest;
      document.querySelector<HTMLButtonElement>(".scroll-to-bottom")!.click();
      const newest = state().totalCount - 1;
      // The newest page, and perhaps the one before it: the rows that replace the placeholders
      // around the bottom can bring the window's top near enough to load it.
      await until("the newest page", () => !state().hasNewer && rowElement(newest) !== null);
      await frames(4);
      await sleep(100);
      return {
        resets: feed.loads.resetToLatest - resets,
        hasNewer: state().hasNewer,
        gap: bottomGap(feed),
        button: await buttonShown(),
      };
    },
  };
}

export type FeedScenarios = ReturnType<typeof createScenarios>;

declare global {
  interface Window {
    __feedScenarios?: FeedScenarios;
  }
}

export function installFeedScenarios(feed: FeedFixtureHandle): void {
  window.__feedScenarios = createScenarios(feed);
}
