import { describe, expect, it } from "vitest";
import type { NoteFilter } from "../../db/noteFilter";
import { AbortError } from "../../state/corvel";
import type { ProjectView } from "../features/projectsTables";
import type { ActiveFeed, FeedView } from "../page/uiStore";
import { createFeedLoader, type FeedViewOptions } from "./feedLoader";

function loader(selection: ProjectView, activeFeed: ActiveFeed | null = null, fail?: unknown) {
  const loads: [FeedView, NoteFilter | null][] = [];
  const { loadFeedView, reloadNoteFeeds } = createFeedLoader({
    activeFeed: () => activeFeed,
    selection: () => selection,
    load: async (view, filter) => {
      loads.push([view, filter]);
      if (fail !== undefined) throw fail;
    },
  });
  return { loads, loadFeedView, reloadNoteFeeds };
}

const all: ProjectView = { showArchived: false };
const work: ProjectView = { selectedProjectId: "work", showArchived: false };
const personalArchived: ProjectView = { selectedProjectId: null, showArchived: true };

describe("loadFeedView", () => {
  it.each<[string, ProjectView, ActiveFeed | null, FeedViewOptions, [FeedView, NoteFilter | null][]]>([
    [
      "todo of all notes",
      all,
      null,
      { view: "todo" },
      [["todo", { isTask: true, isDone: false, archived: false }]],
    ],
    ["done of all notes", all, null, { view: "done" }, [["done", { isTask: true, isDone: true }]]],
    [
      "personal with archived shown",
      personalArchived,
      null,
      { view: "notes" },
      [["notes", { projectId: null }]],
    ],
    [
      "project named as absent: all projects",
      work,
      null,
      { view: "notes", projectId: undefined },
      [["notes", { archived: false }]],
    ],
    [
      "project not named: the selection",
      work,
      null,
      { view: "notes" },
      [["notes", { projectId: "work", archived: false }]],
    ],
    ["empty filter becomes none", all, null, { view: "notes", showArchived: true }, [["notes", null]]],
    [
      "the active feed's view",
      work,
      { view: "done" },
      {},
      [["done", { projectId: "work", isTask: true, isDone: true }]],
    ],
    [
      "tag view with the active feed's tag",
      work,
      { view: "tag", tag: "home" },
      { view: "tag" },
      [["tag", { tags: ["home"] }]],
    ],
    ["tag view without a tag does nothing", work, { view: "notes" }, { view: "tag" }, []],
    ["no view at all does nothing", work, null, {}, []],
  ])("%s", async (_name, selection, activeFeed, options, expected) => {
    const { loads, loadFeedView } = loader(selection, activeFeed);
    await loadFeedView(options);
    expect(loads).toEqual(expected);
  });

  it("ends quietly when a newer load replaced it, and passes other failures on", async () => {
    await expect(
      loader(all, null, new AbortError()).loadFeedView({ view: "notes" }),
    ).resolves.toBeUndefined();
    await expect(loader(all, null, new Error("disk")).loadFeedView({ view: "notes" })).rejects.toThrow(
      "disk",
    );
  });

  it("reloadNoteFeeds loads the three note feeds with the same selection", async () => {
    const { loads, reloadNoteFeeds } = loader(work);
    await reloadNoteFeeds({ projectId: null });
    expect(loads).toEqual([
      ["notes", { projectId: null, archived: false }],
      ["todo", { projectId: null, isTask: true, isDone: false, archived: false }],
      ["done", { projectId: null, isTask: true, isDone: true }],
    ]);
  });
});
