import { noteProjector } from "../../docs";
import { afterEach, describe, expect, it, vi } from "vitest";

import { closeDatabase, NotesRepository, openDatabase, type NoteFilter } from "../../db";
import { seedNotes, type NoteSpec } from "../../db/notesTestSupport";
import { dbHostForFile } from "../../db/testHost";
import { initialFeedState } from "./feedState";
import { createFeedStore } from "./feedStore";
import { noteId, routedFeeds, windowIds } from "./feedTestSupport";

const { freshFile } = dbHostForFile();
afterEach(async () => {
  vi.useRealTimers();
  await closeDatabase();
});

async function repoWith(specs: NoteSpec[]): Promise<NotesRepository> {
  const repo = new NotesRepository(await openDatabase(freshFile()), noteProjector);
  await seedNotes(repo, specs);
  return repo;
}

/** Notes `from`..`to` - 1, one minute apart, with the spec's other fields. */
const run = (from: number, to: number, extra: Partial<NoteSpec> = {}): NoteSpec[] =>
  Array.from({ length: to - from }, (_v, i) => ({
    id: noteId(from + i),
    created_at: (from + i) * 60_000,
    ...extra,
  }));
const ids = (from: number, to: number) => run(from, to).map((s) => s.id);

describe("paging", () => {
  it("grows the window at both ends, evicting whole pages beyond 200 notes", async () => {
    // 50 project notes among 260
    const repo = await repoWith([...run(0, 210), ...run(210, 260, { project_id: "p1" })]);
    const project = createFeedStore(repo);
    await project.operations.load({ projectId: "p1" });
    expect(project.get("state")).toMatchObject({ hasOlder: true, startIndex: 0, totalCount: 50 });
    expect(await project.operations.loadOlder()).toEqual([]);
    expect(project.get("state").hasOlder).toBe(false);

    const all = createFeedStore(repo);
    await all.operations.load();
    expect(all.get("state")).toMatchObject({ startIndex: 210, totalCount: 260, hasNewer: false });
    for (let i = 0; i < 3; i++) await all.operations.loadOlder();
    expect(all.get("state")).toMatchObject({ startIndex: 60, hasNewer: false, prependPending: true });
    all.operations.onPrependSettled();
    expect(all.get("state").prependPending).toBe(false);
    await all.operations.loadOlder();
    let state = all.get("state");
    expect(windowIds(state)).toEqual(ids(10, 210));
    expect(state).toMatchObject({ startIndex: 10, hasOlder: true, hasNewer: true });
    expect(state.pages.map((p) => p.notes.length)).toEqual([50, 50, 50, 50]);

    await all.operations.loadNewer();
    state = all.get("state");
    expect(windowIds(state)).toEqual(ids(60, 260));
    expect(state).toMatchObject({ startIndex: 60, hasOlder: true, hasNewer: true });
    expect(await all.operations.loadNewer()).toEqual([]);
    expect(all.get("state").hasNewer).toBe(false);
  });
});

describe("jumpTo", () => {
  it("puts the window around the note and clears the anchor 1500 ms after the last jump", async () => {
    const repo = await repoWith([...run(0, 20), ...run(20, 34, { project_id: "p2" }), ...run(34, 134)]);
    const feed = createFeedStore(repo);
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    await feed.operations.jumpTo({ noteId: noteId(30), filter: { projectId: "p2" } });
    let state = feed.get("state");
    expect(windowIds(state)).toEqual(ids(20, 34));
    expect(state).toMatchObject({ pages: [{}], startIndex: 0, hasOlder: false, hasNewer: false });
    expect(state).toMatchObject({ anchorId: noteId(30), isLoading: false, projectId: "p2", totalCount: 14 });

    vi.advanceTimersByTime(1000);
    await feed.operations.jumpTo({ noteId: noteId(110), filter: null });
    state = feed.get("state");
    expect(state).toMatchObject({ startIndex: 60, hasOlder: true, hasNewer: false, anchorId: noteId(110) });
    expect(state.filter).toBeUndefined();
    expect(windowIds(state)).toEqual(ids(60, 134));
    vi.advanceTimersByTime(1499);
    expect(feed.get("state").anchorId).toBe(noteId(110));
    vi.advanceTimersByTime(1);
    await vi.waitFor(() => expect(feed.get("state").anchorId).toBeNull());
  });

  it("starts 30 notes in with 80 older notes; a missing or non-matching note changes nothing", async () => {
    const repo = await repoWith([...run(0, 81), { id: "other", created_at: 1, project_id: "p9" }]);
    const feed = createFeedStore(repo);
    await feed.operations.jumpTo({ noteId: noteId(80), filter: { projectId: null } });
    const state = feed.get("state");
    expect(state).toMatchObject({ startIndex: 30, hasOlder: true, hasNewer: false, totalCount: 81 });
    expect(windowIds(state)).toEqual(ids(30, 81));
    for (const noteId of ["missing", "other"]) {
      expect(await feed.operations.jumpTo({ noteId })).toBeNull();
      expect(feed.get("state")).toBe(state);
    }
    feed.operations.clearAnchor();
    feed.operations.reset();
    expect(feed.get("state")).toEqual(initialFeedState);
  });
});

describe("load and changes", () => {
  it("a load of an equal filter keeps window and position; another filter replaces it", async () => {
    const repo = await repoWith([...run(0, 60), { id: "p", created_at: 1, project_id: "p1" }]);
    const feed = createFeedStore(repo);
    await feed.operations.load();
    await feed.operations.loadOlder();
    const state = feed.get("state");
    expect(state.startIndex).toBe(0);
    for (const filter of [{}, undefined, { tags: [] }] as (NoteFilter | undefined)[]) {
      await feed.operations.load(filter);
      expect(feed.get("state")).toBe(state);
    }
    await feed.operations.load({ projectId: "p1" });
    expect(windowIds(feed.get("state"))).toEqual(["p"]);
    expect(feed.get("state")).toMatchObject({ projectId: "p1", prependPending: false });
  });

  it("a feed never loaded ignores changes; an empty one without a filter takes its first note", async () => {
    const repo = await repoWith([]);
    const feeds = routedFeeds(() => repo);
    const never = await feeds.add("never", undefined, false);
    const empty = await feeds.add("empty");
    await seedNotes(repo, [{ id: "first", created_at: 5 }]);
    await feeds.route({ added: ["first"] });
    expect(never.get("state")).toEqual(initialFeedState);
    expect(windowIds(empty.get("state"))).toEqual(["first"]);
    expect(empty.get("state")).toMatchObject({ totalCount: 1, startIndex: 0 });
  });

  it("a new note older than the window stays out while older notes exist, and counts", async () => {
    const repo = await repoWith(run(10, 70));
    const feeds = routedFeeds(() => repo);
    const all = await feeds.add("all");
    const short = await feeds.add("short", { projectId: "p1" });
    await seedNotes(repo, [
      { id: "old", created_at: 1 },
      { id: "old-p1", created_at: 2, project_id: "p1" },
    ]);
    await feeds.route({ added: ["old", "old-p1"] });
    expect(windowIds(all.get("state"))).toEqual(ids(20, 70));
    expect(all.get("state")).toMatchObject({ totalCount: 62, startIndex: 12, hasOlder: true });
    // a window that holds every matching note takes it at its place
    expect(windowIds(short.get("state"))).toEqual(["old-p1"]);
  });
});
