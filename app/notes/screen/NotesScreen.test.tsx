// @vitest-environment happy-dom
// The notes screen over a real account database: the search field's thresholds, which cards get a
// project pill, archiving the completed tasks through the filter menu, the archived project's hint
// and a card that fails to render.
import { noteProjector } from "../../docs";
import { act } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { closeDatabase, NotesRepository } from "../../db";
import { seedNotes, type NoteSpec } from "../../db/notesTestSupport";
import { dbHostForFile } from "../../db/testHost";
import { storeFixture, type StoreFixture } from "../../stores/notes/notesStoreTestSupport";
import { click, type, uiTestSetup } from "../../ui/uiTestSupport";
import type { FeedNoteCardProps } from "../feed/feedNoteCard";
import { NotesScreen } from "./NotesScreen";
import { notesScreenParts, type NotesScreenSetup } from "./notesScreenTestSupport";
import { feedViewportForFile } from "../feed/feedViewportTestSupport";

const host = dbHostForFile();
const { render } = uiTestSetup();
afterEach(() => closeDatabase());

feedViewportForFile();

const day = 86_400_000;
const work = { id: "p-work", name: "Work", color: "#e5484d" };

/** A card that shows what it was handed. */
function ProbeCard({ note, projectName, projectArchived }: FeedNoteCardProps) {
  return (
    <article data-note-id={note.id} data-pill={projectName ?? ""} data-frozen={String(projectArchived)}>
      {note.plaintext}
    </article>
  );
}

async function mount(notes: NoteSpec[], setup: NotesScreenSetup = {}) {
  const fixture: StoreFixture = await storeFixture(host);
  await seedNotes(new NotesRepository(fixture.db, noteProjector), notes);
  const parts = notesScreenParts(fixture, { card: ProbeCard, ...setup });
  await render(parts.wrap(<NotesScreen />));
  return { ...parts, fixture };
}

const cards = () =>
  [...document.querySelectorAll<HTMLElement>("article[data-note-id]")].map((card) => ({
    id: card.dataset.noteId,
    pill: card.dataset.pill,
  }));

const button = (name: string): HTMLElement => {
  const found = [...document.querySelectorAll<HTMLElement>("button, [role=menuitem]")].find(
    (b) => b.textContent?.trim() === name || b.getAttribute("aria-label") === name,
  );
  if (found === undefined) throw new Error(`no button "${name}"`);
  return found;
};

const mixed: NoteSpec[] = [
  { id: "n-personal", created_at: day, text: "personal plan" },
  { id: "n-work", created_at: 2 * day, text: "work plan", project_id: work.id },
];

describe("the feed's cards", () => {
  it.each([
    [
      "all notes",
      {},
      [
        { id: "n-personal", pill: "" },
        { id: "n-work", pill: "Work" },
      ],
    ],
    ["inside the project", { selected: work.id }, [{ id: "n-work", pill: "" }]],
  ] as const)("%s", async (_case, selection, expected) => {
    await mount(mixed, { projects: [work], ...selection });
    await vi.waitFor(() => expect(cards()).toEqual(expected));
  });

  it("shows a card that fails to render as the fallback in its row; the other rows stay", async () => {
    function FailingCard(props: FeedNoteCardProps) {
      if (props.note.id === "n-work") throw new Error("card failed");
      return <ProbeCard {...props} />;
    }
    vi.spyOn(console, "error").mockImplementation(() => undefined);
    await mount(mixed, { projects: [work], card: FailingCard });
    await vi.waitFor(() => expect(document.querySelector(".ui-error-fallback")).not.toBeNull());
    expect(cards()).toEqual([{ id: "n-personal", pill: "" }]);
    // The boundary's own fallback, drawn in red by its class, inside the failing row.
    expect(document.querySelector(".ui-error-fallback")!.closest(".note-feed-row")).not.toBeNull();
  });
});

describe("the search tab", () => {
  it("searches from the third character, shows every project note's pill and clears when emptied", async () => {
    const { fixture } = await mount(mixed, { projects: [work], selected: work.id });
    await click(button("Search"));
    const field = document.querySelector<HTMLInputElement>("input[placeholder='Search notes…']")!;
    expect(document.activeElement).toBe(field);
    const queries: string[] = [];
    fixture.store.onExecution("fetchNotes", () => void queries.push(fixture.store.get("searchQuery")));

    await type(field, "pl");
    expect(queries).toEqual([]);
    expect(cards()).toEqual([]);
    await type(field, "pla");
    // Newest first; even inside the project's view a search shows its pill.
    await vi.waitFor(() =>
      expect(cards()).toEqual([
        { id: "n-work", pill: "Work" },
        { id: "n-personal", pill: "" },
      ]),
    );
    await type(field, "");
    expect(queries).toEqual(["pla", ""]);
    expect(fixture.store.get("notes")).toEqual([]);
    expect(cards()).toEqual([]);
  });
});

describe("archiving the completed tasks", () => {
  const done = (id: string, at: number, project_id: string | null = null): NoteSpec => ({
    id,
    created_at: at,
    text: id,
    project_id,
    meta: { is_task: true, is_done: true },
  });

  it("closes the menu at once when nothing is done", async () => {
    await mount([{ id: "n1", created_at: day, text: "open", meta: { is_task: true } }]);
    await click(button("Filter options"));
    await click(button("Archive completed tasks"));
    await vi.waitFor(() => expect(document.querySelector(".notes-filter-menu")).toBeNull());
    expect(document.querySelector("[role=dialog]")).toBeNull();
  });

  it("asks about the done tasks of the screen's project, then archives exactly those", async () => {
    const { repo } = await mount(
      [
        done("d1", day, work.id),
        done("d2", 2 * day, work.id),
        done("d3", 3 * day, work.id),
        done("other", 4 * day),
      ],
      { projects: [work], selected: work.id },
    );
    await click(button("Filter options"));
    await click(button("Archive completed tasks"));
    const dialog = await vi.waitFor(() => {
      const found = document.querySelector("[role=dialog]");
      expect(found).not.toBeNull();
      return found!;
    });
    expect(dialog.textContent).toContain("Archive 3 completed tasks matching the current filter?");
    // A press inside the confirmation is no outside press of the menu.
    expect(document.querySelector(".notes-filter-menu")).not.toBeNull();
    await click(button("Archive"));
    await vi.waitFor(async () => expect(await repo.countTasks(true, { archived: false })).toBe(1));
    expect(document.querySelector(".notes-filter-menu")).toBeNull();
    expect(document.querySelector("[role=dialog]")).toBeNull();
  });
});

it("keeps the tab pressed last when an earlier tab's feed arrives after it", async () => {
  const { ui } = await mount(mixed);
  await click(button("Todo"));
  await click(button("Search"));
  expect(ui.get("notesTab")).toBe("search");
  // The Todo feed has loaded meanwhile, and the tab stays.
  await vi.waitFor(() => expect(document.querySelector(".notes-search")).not.toBeNull());
  await new Promise((resolve) => setTimeout(resolve, 300));
  expect(ui.get("notesTab")).toBe("search");
});

it("shows the archived project's hint in place of the composer", async () => {
  await mount([], { projects: [{ ...work, archived: true }], selected: work.id });
  await vi.waitFor(() => expect(document.body.textContent).toContain("This project is archived"));
});

it("freezes the task strip of an archived project's note in the feed, never in the panels over it", async () => {
  const { ui } = await mount(
    [{ id: "n-old", created_at: day, text: "old plan", project_id: work.id, meta: { reminder_at: 9 * day } }],
    { projects: [{ ...work, archived: true }] },
  );
  const frozen = (where: string) =>
    document.querySelector<HTMLElement>(`${where} article[data-note-id="n-old"]`)?.dataset.frozen;
  await vi.waitFor(() => expect(frozen(".note-feed-row")).toBe("true"));
  await act(async () => ui.operations.openReminders());
  await vi.waitFor(() => expect(frozen(".feed-panel")).toBe("false"));
});

it("shows a tag overlay still open when the screen comes back with its tag's notes, its feed the active one", async () => {
  // As after Settings and back to All Notes: the screen mounts with the overlay's request set.
  const fixture: StoreFixture = await storeFixture(host);
  await seedNotes(new NotesRepository(fixture.db, noteProjector), [
    { id: "n-tagged", created_at: day, text: "plan the garden", tags: ["garden"] },
    { id: "n-other", created_at: 2 * day, text: "other" },
  ]);
  const parts = notesScreenParts(fixture, { card: ProbeCard });
  parts.ui.operations.openTagOverlay({ tag: "garden", jump: "n-tagged" });
  await render(parts.wrap(<NotesScreen />));
  await vi.waitFor(() =>
    expect(document.querySelector(".feed-panel-header")?.textContent).toBe("#garden← back to notes1 note"),
  );
  expect(parts.ui.get("activeFeed")).toEqual({ view: "tag", tag: "garden" });
  await vi.waitFor(() => expect(cards().map((c) => c.id)).toContain("n-other"));
});
