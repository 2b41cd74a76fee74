// @vitest-environment happy-dom
// The reminders panel and the tag overlay over a real notes database: what they list, where the
// tag overlay opens, what closes them and what they leave behind.
import { noteProjector } from "../../docs";
import { act } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { closeDatabase, NotesRepository, openDatabase } from "../../db";
import { seedNotes } from "../../db/notesTestSupport";
import { dbHostForFile } from "../../db/testHost";
import { createDb } from "../../state/tarnlet";
import { DbProvider } from "../../state/tarnlet-react";
import { createFeedRegistry } from "../../stores/feeds/feedRegistry";
import { createFeedStore, type FeedStore } from "../../stores/feeds/feedStore";
import { noteId } from "../../stores/feeds/feedTestSupport";
import { projectRow } from "../../stores/features/projectRowSupport";
import { projects } from "../../stores/features/projectsFeature";
import { projectsLoaded, selectProject } from "../../stores/features/projectsOps";
import { createUiStore, type UiStore } from "../../stores/page/uiStore";
import { click, uiTestSetup } from "../../ui/uiTestSupport";
import { NoteServicesContext, type NoteServices } from "../noteServices";
import { PanelCardContext, type PanelCardRenderer } from "./panelCard";
import { usePanelJump } from "./panelHooks";
import { RemindersPanel } from "./RemindersPanel";
import { TagOverlay } from "./TagOverlay";
import { feedViewportForFile } from "../feed/feedViewportTestSupport";

const { freshFile } = dbHostForFile();
const { render } = uiTestSetup();
afterEach(async () => {
  await closeDatabase();
});
feedViewportForFile();

interface Setup {
  repo: NotesRepository;
  ui: UiStore;
  tagFeed: FeedStore;
  registry: ReturnType<typeof createFeedRegistry>;
  goToNote: ReturnType<typeof vi.fn>;
  db: ReturnType<typeof createDb>;
}

let setup: Setup;

beforeEach(async () => {
  const repo = new NotesRepository(await openDatabase(freshFile()), noteProjector);
  const hour = 3_600_000;
  await seedNotes(repo, [
    { id: noteId(0), created_at: 1, text: "first", tags: ["work"] },
    { id: noteId(1), created_at: 2, text: "home", tags: ["home"], meta: { reminder_at: 10 * hour } },
    { id: noteId(2), created_at: 3, text: "second", tags: ["work"], meta: { reminder_at: 20 * hour } },
  ]);
  const registry = createFeedRegistry(() => repo);
  const tagFeed = createFeedStore(repo);
  registry.register("tag", tagFeed);
  const db = createDb({ features: { projects } });
  db.run(projectsLoaded, { rows: [projectRow("p1", "Work")], order: [] });
  setup = { repo, ui: createUiStore(), tagFeed, registry, goToNote: vi.fn(async () => undefined), db };
});

const card: PanelCardRenderer = ({ note }) => <div data-card={note.id}>{note.plaintext}</div>;

async function mount(renderCard: PanelCardRenderer = card) {
  const services = {
    ui: () => setup.ui,
    notesRepo: () => setup.repo,
    feeds: () => setup.registry,
    goToNote: setup.goToNote,
  } as unknown as NoteServices;
  await render(
    <NoteServicesContext value={services}>
      <DbProvider db={setup.db}>
        <PanelCardContext value={renderCard}>
          <RemindersPanel />
          <TagOverlay />
        </PanelCardContext>
      </DbProvider>
    </NoteServicesContext>,
  );
}

const ids = (feed: FeedStore) =>
  feed
    .get("state")
    .pages.flatMap((page) => page.notes)
    .map((n) => n.id);
const header = () => document.querySelector(".feed-panel-header")?.textContent ?? null;
const settled = (feed: FeedStore) => vi.waitFor(() => expect(feed.get("state").isLoading).toBe(false));

describe("tag overlay", () => {
  it("lists the notes of a capitalised tag in lower case, opened at the clicked note", async () => {
    await mount();
    await act(async () => setup.ui.operations.openTagOverlay({ tag: "Work", jump: noteId(0) }));
    await settled(setup.tagFeed);
    expect(ids(setup.tagFeed)).toEqual([noteId(0), noteId(2)]);
    expect(setup.tagFeed.get("state")).toMatchObject({ anchorId: noteId(0), filter: { tags: ["work"] } });
    expect(setup.ui.get("activeFeed")).toEqual({ view: "tag", tag: "work" });
    await vi.waitFor(() => expect(header()).toBe("#work← back to notes2 notes"));
  });

  it("shows the tag's newest notes when the note it was opened at no longer carries the tag", async () => {
    await mount();
    await act(async () => setup.ui.operations.openTagOverlay({ tag: "work", jump: noteId(1) }));
    await vi.waitFor(() => expect(ids(setup.tagFeed)).toEqual([noteId(0), noteId(2)]));
    await vi.waitFor(() => expect(header()).toBe("#work← back to notes2 notes"));
  });

  it("resets the tag feed when it closes and gives the active feed back to the tab's view", async () => {
    await mount();
    await act(async () => {
      setup.ui.operations.setNotesTab("todo");
      setup.ui.operations.openTagOverlay({ tag: "home", jump: noteId(1) });
    });
    await settled(setup.tagFeed);
    expect(ids(setup.tagFeed)).toEqual([noteId(1)]);
    await click([...document.querySelectorAll("button")].find((b) => b.textContent === "← back to notes")!);
    expect(setup.ui.get("tagOverlay")).toBeNull();
    expect(ids(setup.tagFeed)).toEqual([]);
    expect(setup.ui.get("activeFeed")).toEqual({ view: "todo" });
  });
});

describe("reminders panel", () => {
  it("lists the notes with a reminder in a feed registered while it is shown", async () => {
    await mount();
    expect(setup.registry.has("reminders")).toBe(false);
    await act(async () => setup.ui.operations.openReminders());
    const feed = setup.registry.require("reminders");
    await settled(feed);
    expect(ids(feed)).toEqual([noteId(1), noteId(2)]);
    await vi.waitFor(() => expect(header()).toBe("Reminders← back to notes2 notes"));
    await act(async () => setup.ui.operations.closeReminders());
    await vi.waitFor(() => expect(setup.registry.has("reminders")).toBe(false));
  });
});

describe("a jump from a panel's card", () => {
  it.each([
    ["lands", async () => undefined],
    ["fails", async () => Promise.reject(new Error("gone"))],
  ])("switches to the Notes tab, goes to the note and closes when it %s", async (_name, go) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const calls: string[] = [];
    setup.goToNote.mockImplementation(async (id: string) => {
      calls.push(`goToNote ${id} on ${setup.ui.get("notesTab")}`);
      return go();
    });
    let jump: (id: string) => void = () => undefined;
    function Probe() {
      jump = usePanelJump(() => void calls.push("close"));
      return null;
    }
    setup.ui.operations.setNotesTab("done");
    await render(
      <NoteServicesContext
        value={{ ui: () => setup.ui, goToNote: setup.goToNote } as unknown as NoteServices}
      >
        <Probe />
      </NoteServicesContext>,
    );
    jump(noteId(2));
    await vi.waitFor(() => expect(calls).toEqual([`goToNote ${noteId(2)} on notes`, "close"]));
    warn.mockRestore();
  });
});

describe("both panels", () => {
  it.each([
    ["the reminders panel", (ui: UiStore) => ui.operations.openReminders()],
    ["the tag overlay", (ui: UiStore) => ui.operations.openTagOverlay({ tag: "work", jump: noteId(2) })],
  ])("another sidebar project closes %s", async (_name, open) => {
    await mount();
    await act(async () => open(setup.ui));
    expect(header()).not.toBeNull();
    await act(async () => setup.db.run(selectProject, "p1"));
    expect(setup.ui.get("remindersOpen")).toBe(false);
    expect(setup.ui.get("tagOverlay")).toBeNull();
    expect(header()).toBeNull();
  });

  it.each([
    ["the reminders panel", (ui: UiStore) => ui.operations.openReminders()],
    ["the tag overlay", (ui: UiStore) => ui.operations.openTagOverlay({ tag: "work", jump: noteId(2) })],
  ])(
    "a card that fails to render in %s shows the fallback in its row; the others stay",
    async (_name, open) => {
      const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
      const failing: PanelCardRenderer = (props) => {
        const Failing = () => {
          throw new Error("card failed");
        };
        return props.note.id === noteId(2) ? <Failing /> : card(props);
      };
      await mount(failing);
      await act(async () => open(setup.ui));
      await vi.waitFor(() => expect(document.querySelector(".ui-error-fallback")).not.toBeNull());
      expect(document.querySelector(".ui-error-fallback")!.closest(".feed-panel-row")).not.toBeNull();
      expect(document.querySelectorAll("[data-card]")).toHaveLength(1);
      expect(header()).not.toBeNull();
      error.mockRestore();
    },
  );
});
