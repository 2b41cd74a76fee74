import { noteProjector } from "../../docs";
import { afterEach, describe, expect, it, vi } from "vitest";

import { logger } from "../../host/logger";
import { closeDatabase, NotesRepository, openDatabase } from "../../db";
import { seedNotes } from "../../db/notesTestSupport";
import { dbHostForFile } from "../../db/testHost";
import { createFeedRegistry } from "./feedRegistry";
import type { RoutedNotesChange } from "./feedState";
import { createFeedStore } from "./feedStore";
import { noteId, noteRow, routedFeeds, windowIds } from "./feedTestSupport";

const { freshFile } = dbHostForFile();
afterEach(async () => {
  vi.restoreAllMocks();
  await closeDatabase();
});

describe("feed registry", () => {
  it("swallows a routing whose read fails; the later changes still reach every feed, in order", async () => {
    const repo = new NotesRepository(await openDatabase(freshFile()), noteProjector);
    await seedNotes(repo, [
      { id: "a", created_at: 1 },
      { id: "b", created_at: 2, project_id: "p1" },
    ]);
    // The session's repository, whose read of one note fails
    const failing = Object.assign(Object.create(repo) as NotesRepository, {
      feedRowsByIds: (ids: readonly string[]) =>
        ids.includes("boom") ? Promise.reject(new Error("disk I/O error")) : repo.feedRowsByIds(ids),
    });
    const feeds = routedFeeds(() => failing);
    const all = await feeds.add("notes");
    const project = await feeds.add("p1", { projectId: "p1" });
    const seen: string[] = [];
    all.onExecution("handleNotesChanged", (_h, c) => void seen.push(describeChange(c)));
    const warn = vi.spyOn(logger, "warn").mockImplementation(() => undefined);

    await seedNotes(repo, [{ id: "c", created_at: 3, project_id: "p1" }]);
    const routings = [
      feeds.registry.routeNotesChange({ added: ["boom"] }),
      feeds.registry.routeNotesChange({ added: ["c"] }),
      feeds.registry.routeNotesChange({ deleted: ["a"], updated: ["gone"] }),
    ];
    await repo.softDelete("a");
    await feeds.route({ updated: ["b"] });
    await expect(Promise.all(routings)).resolves.toEqual([undefined, undefined, undefined]);
    expect(seen).toEqual(["+c", "-a", "~b"]);
    expect(warn).toHaveBeenCalledWith(expect.stringContaining("disk I/O error"));
    expect(windowIds(all.get("state"))).toEqual(["b", "c"]);
    expect(windowIds(project.get("state"))).toEqual(["b", "c"]);
    expect(all.get("state").totalCount).toBe(2);
  });

  it("keeps feeds by name: require explains a missing one, unregistering removes only its own store", async () => {
    const registry = createFeedRegistry(() => {
      throw new Error("no session");
    });
    const repo = {} as NotesRepository;
    const first = createFeedStore(repo);
    const second = createFeedStore(repo);
    const unregisterFirst = registry.register("notes", first);
    expect(registry.require("notes")).toBe(first);
    registry.register("notes", second);
    unregisterFirst();
    expect(registry.get("notes")).toBe(second);
    expect(() => registry.require("tag")).toThrow('Feed "tag" not registered. Call initStore() first.');
    expect(registry.has("tag")).toBe(false);
    registry.clear();
    expect(registry.has("notes")).toBe(false);
    expect(registry.get("notes")).toBeUndefined();
  });

  it("resetAllToLatest reloads every feed's newest page", async () => {
    const repo = new NotesRepository(await openDatabase(freshFile()), noteProjector);
    await seedNotes(
      repo,
      Array.from({ length: 60 }, (_v, i) => ({ id: noteId(i), created_at: i })),
    );
    const feeds = routedFeeds(() => repo);
    const all = await feeds.add("notes");
    await all.operations.jumpTo({ noteId: noteId(5) });
    expect(all.get("state").startIndex).toBe(0);
    await feeds.registry.resetAllToLatest();
    expect(all.get("state")).toMatchObject({ startIndex: 10, anchorId: null, hasNewer: false });
  });

  it("asks a tag feed's membership of a very large change in statements of bounded size", async () => {
    const asked: number[] = [];
    const recording = {
      newestPage: () => Promise.resolve({ rows: [], total: 20_000 }),
      countAll: () => Promise.resolve(20_000),
      matchingIds: (ids: readonly string[]) => {
        asked.push(ids.length);
        return Promise.resolve(new Set(ids.filter((id) => Number(id.slice(1)) % 2 === 0)));
      },
    } as unknown as NotesRepository;
    const feed = createFeedStore(recording);
    await feed.operations.load({ tags: ["work"] });
    const added = Array.from({ length: 40_000 }, (_v, i) => noteRow({ id: noteId(i), created_at: i }));
    await feed.operations.handleNotesChanged({ added, updated: [], deleted: [] });
    expect(asked).toEqual([10_000, 10_000, 10_000, 10_000]);
    const state = feed.get("state");
    expect(windowIds(state)).toEqual(Array.from({ length: 200 }, (_v, i) => noteId(39_600 + 2 * i)));
    expect(state).toMatchObject({ totalCount: 20_000, startIndex: 19_800, hasOlder: true });
  });
});

function describeChange(c: RoutedNotesChange): string {
  return [
    ...c.added.map((r) => `+${r.id}`),
    ...c.deleted.map((id) => `-${id}`),
    ...c.updated.map((r) => `~${r.id}`),
  ].join(" ");
}
