// @vitest-environment happy-dom
// The feed as the screen sees it, over a feed store of a real notes database: a reload keeps the
// earlier rows on screen and asks for nothing until the new window is there.
import { noteProjector } from "../../docs";
import { act, StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { afterEach, expect, it } from "vitest";
import { closeDatabase, NotesRepository, openDatabase } from "../../db";
import { seedNotes } from "../../db/notesTestSupport";
import { dbHostForFile } from "../../db/testHost";
import { createFeedStore, type FeedStore } from "../../stores/feeds/feedStore";
import { noteId } from "../../stores/feeds/feedTestSupport";
import type { NoteFeedView } from "./noteFeedView";
import { useNoteFeed } from "./useNoteFeed";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const { freshFile } = dbHostForFile();
const unmounts: (() => void)[] = [];
afterEach(async () => {
  for (const unmount of unmounts.splice(0)) act(unmount);
  await closeDatabase();
});

async function feedOf(count: number): Promise<FeedStore> {
  const repo = new NotesRepository(await openDatabase(freshFile()), noteProjector);
  await seedNotes(
    repo,
    Array.from({ length: count }, (_v, i) => ({ id: noteId(i), created_at: i * 60_000 })),
  );
  return createFeedStore(repo);
}

/** Every view the hook returned, in order. */
async function mount(store: FeedStore): Promise<NoteFeedView[]> {
  const views: NoteFeedView[] = [];
  function Probe() {
    views.push(useNoteFeed({ store }));
    return null;
  }
  const root = createRoot(document.createElement("div"));
  unmounts.push(() => root.unmount());
  await act(async () =>
    root.render(
      <StrictMode>
        <Probe />
      </StrictMode>,
    ),
  );
  return views;
}

const last = (views: NoteFeedView[]): NoteFeedView => views[views.length - 1]!;

it("hands out the very first view live, then freezes the earlier one while the store loads anew", async () => {
  const store = await feedOf(120);
  const views = await mount(store);
  // Nothing ever loaded: the view is live, and its operations reach the store.
  expect(last(views)).toMatchObject({ isLoading: true, totalCount: 0, notes: [] });
  await act(async () => {
    last(views).resetToLatest();
    await store.operations.resetToLatest().promise;
  });
  const loaded = last(views);
  expect(loaded).toMatchObject({ isLoading: false, totalCount: 120, startIndex: 70, hasOlder: true });
  expect(loaded.notes.map((n) => n.id)).toEqual(Array.from({ length: 50 }, (_v, i) => noteId(70 + i)));
  loaded.heightCache.set(noteId(119), 57);

  const calls: string[] = [];
  for (const name of ["loadOlder", "loadNewer", "jumpTo", "resetToLatest"] as const) {
    store.onExecution(name, () => void calls.push(name));
  }
  await act(async () => store.operations.reset());
  const frozen = last(views);
  expect(frozen).toMatchObject({ isLoading: true, totalCount: 120, startIndex: 70 });
  expect(frozen.notes).toBe(loaded.notes);
  expect(frozen.heightCache.get(noteId(119))).toBe(57);
  const stateWhileFrozen = store.get("state");
  frozen.loadOlder();
  frozen.loadNewer();
  frozen.jumpTo(noteId(3));
  frozen.resetToLatest();
  frozen.invalidate();
  frozen.onPrependSettled();
  expect(calls).toEqual([]);
  expect(store.get("state")).toBe(stateWhileFrozen);
  expect(frozen.justJumped.current).toBe(false);

  // The new window replaces the frozen one once it is there.
  await act(async () => store.operations.load(null).promise);
  expect(last(views)).toMatchObject({ isLoading: false, totalCount: 120, startIndex: 70 });
  last(views).loadOlder();
  expect(calls).toEqual(["loadOlder"]);
});

it("sets the jump flag for its own jumps and for a jump started elsewhere", async () => {
  const store = await feedOf(10);
  const views = await mount(store);
  await act(async () => store.operations.load(null).promise);
  const view = last(views);
  await act(async () => {
    view.jumpTo("missing");
    await Promise.resolve();
  });
  // A note that is not there lands nowhere.
  await act(async () => new Promise((resolve) => setTimeout(resolve, 50)));
  expect(view.justJumped.current).toBe(false);

  await act(async () => store.operations.jumpTo({ noteId: noteId(2) }).promise);
  expect(last(views)).toMatchObject({ anchorId: noteId(2), startIndex: 0 });
  expect(last(views).justJumped.current).toBe(true);
});
