// @vitest-environment happy-dom
import { noteProjector } from "../../docs";
import { randomUUID } from "node:crypto";
import { readFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { act, type ReactNode } from "react";
import type { Root } from "react-dom/client";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { logger } from "../../host/logger";
import { AttachmentsRepository } from "../../db/attachmentsRepository";
import { DraftsRepository } from "../../db/draftsRepository";
import { NotesRepository } from "../../db/notesRepository";
import { seedNotes } from "../../db/notesTestSupport";
import type { NoteRow } from "../../db/rows";
import { dbHostForFile } from "../../db/testHost";
import { installLinkClickListener } from "../../host/link-clicks";
import { invoke } from "../../host/invoke";
import { createDb } from "../../state/tarnlet";
import { DbProvider } from "../../state/tarnlet-react";
import { guide } from "../../stores/features/guideFeature";
import { storeFixture, type StoreFixture } from "../../stores/notes/notesStoreTestSupport";
import { projects } from "../../stores/features/projectsFeature";
import { setDraftsRepository } from "../../stores/files/draftAutosave";
import { createUiStore, type UiStore } from "../../stores/page/uiStore";
import { click, uiTestSetup } from "../../ui/uiTestSupport";
import { attachmentUrlCache, resolveTiles } from "./attachmentTiles";
import { NoteCard, type NoteCardProps } from "./NoteCard";
import { NoteServicesContext, type NoteServices } from "../noteServices";
import { createNoteCardState } from "./noteCardState";
import { deleteAttachment } from "./useAttachmentTiles";

const openerLog = path.join(os.tmpdir(), `opener-${randomUUID()}.log`);
const dbHost = dbHostForFile({ env: { PEMRA_TEST_OPENER_LOG: openerLog } });
const { render } = uiTestSetup();

let fixture: StoreFixture;
let notes: NotesRepository;
let attachments: AttachmentsRepository;
let ui: UiStore;
const stateDb = createDb({ features: { projects, guide } });
beforeAll(async () => {
  fixture = await storeFixture(dbHost);
  notes = new NotesRepository(fixture.db, noteProjector);
  attachments = new AttachmentsRepository(fixture.db);
  setDraftsRepository(new DraftsRepository(fixture.db));
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  fixture.store.operations.setLocalOnly(false);
});

/** A stand-in of the shared tag feed, jumping with `jumpTo`. */
const tagFeed = (jumpTo: (request: unknown) => unknown) => ({ operations: { jumpTo } });

function services(over: Partial<NoteServices> = {}): NoteServices {
  return {
    notes: () => fixture.store,
    ui: () => ui,
    attachments: () => attachments,
    notesRepo: () => notes,
    feeds: () => ({ register: () => () => undefined, require: () => tagFeed(async () => null) }) as never,
    reminderScheduler: () => null,
    readAttachment: fixture.files.read,
    pushPending: () => undefined,
    goToNote: async () => undefined,
    openUrl: (url) => invoke("plugin:opener|open_url", { url }),
    inlineEdit: () => ({ save: async () => undefined, cancel: async () => undefined }),
    ...over,
  };
}

function Host({ value, children }: { value: NoteServices; children: ReactNode }) {
  return (
    <DbProvider db={stateDb}>
      <NoteServicesContext.Provider value={value}>{children}</NoteServicesContext.Provider>
    </DbProvider>
  );
}

const cardProps = (note: NoteRow): NoteCardProps => ({
  note,
  highlight: false,
  projectArchived: false,
  shared: false,
});

/** A stored note, read back as the feeds hand it out. */
async function storedNote(text = "A note"): Promise<NoteRow> {
  const id = randomUUID();
  await seedNotes(notes, [{ id, created_at: Date.now(), text }]);
  return (await notes.getById(id))!;
}

/** The card in its hosts: the state database and the services, with `over` replacing some. */
function card(note: NoteRow, props: Partial<NoteCardProps> = {}, over: Partial<NoteServices> = {}) {
  return (
    <Host value={services(over)}>
      <NoteCard {...cardProps(note)} {...props} />
    </Host>
  );
}

async function rerender(root: Root, node: ReactNode): Promise<void> {
  await act(async () => root.render(node));
}

/** Waits for what the card loads after a render, inside React's act scope. */
const settle = (assertion: () => void) => act(() => vi.waitFor(assertion));

const dot = () => document.querySelector("[data-unsynced]");

describe("the unsynced dot", () => {
  it("shows at once for a note mounted dirty, a second after it becomes dirty, and goes when clean", async () => {
    ui = createUiStore();
    const note = await storedNote();
    const root = await render(card({ ...note, dirty: 1 }));
    expect(dot()).not.toBeNull();
    vi.useFakeTimers();
    await rerender(root, card({ ...note, dirty: 0 }));
    expect(dot()).toBeNull();
    await rerender(root, card({ ...note, dirty: 1 }));
    await act(async () => vi.advanceTimersByTime(999));
    expect(dot()).toBeNull();
    await act(async () => vi.advanceTimersByTime(1));
    expect(dot()).not.toBeNull();
  });

  it("never shows in a local notebook", async () => {
    ui = createUiStore();
    fixture.store.operations.setLocalOnly(true);
    const note = await storedNote();
    const root = await render(card({ ...note, dirty: 1 }));
    vi.useFakeTimers();
    await rerender(root, card({ ...note, dirty: 0 }));
    await rerender(root, card({ ...note, dirty: 1 }));
    await act(async () => vi.advanceTimersByTime(5000));
    expect(dot()).toBeNull();
  });
});

describe("the task strip of a stored note", () => {
  it("makes the note a task on a press, and ignores presses under an archived project", async () => {
    ui = createUiStore();
    const ran: unknown[] = [];
    const stop = fixture.store.onExecution("toggleTask", (_handle, args) => void ran.push(args));
    try {
      const note = await storedNote();
      const root = await render(card(note, { projectArchived: true }));
      await click(document.querySelector(".note-task-strip")!);
      expect(ran).toEqual([]);
      await rerender(root, card(note));
      await click(document.querySelector(".note-task-strip")!);
      expect(ran).toEqual([{ id: note.id, isTask: true }]);
      await vi.waitFor(async () => expect((await notes.getById(note.id))!.is_task).toBe(1));
    } finally {
      stop();
    }
  });
});

describe("clicks in a note's content", () => {
  const tagHtml =
    '<p>Plan the <mention text="Work" indicator="#" tag="Work">Work</mention> trip and ' +
    '<a href="https://example.com/a?b=1" target="_blank" rel="noopener">the page</a> or ' +
    '<a href="mailto:ann@example.com" target="_blank">mail</a></p>';

  /** The card over a recording tag feed; the order of what the click ran. */
  async function clickTag(jumpFails: boolean): Promise<unknown[]> {
    ui = createUiStore();
    const ran: unknown[] = [];
    const jumpTo = (request: unknown) => {
      ran.push(["jumpTo", request]);
      return { promise: jumpFails ? Promise.reject(new Error("feed gone")) : Promise.resolve(null) };
    };
    ui.operations.openReminders();
    ui.subscribe("remindersOpen", () => void ran.push(["closeReminders", ui.get("remindersOpen")]));
    ui.subscribe("tagOverlay", () => void ran.push(["openTagOverlay", ui.get("tagOverlay")]));
    const note = { ...(await storedNote()), html: tagHtml };
    await render(
      card(
        note,
        {},
        {
          // Only the "tag" feed answers: a jump sent to another feed fails and never runs.
          feeds: () =>
            ({ require: (name: string) => (name === "tag" ? tagFeed(jumpTo) : undefined) }) as never,
        },
      ),
    );
    await click(document.querySelector("mention")!);
    await vi.waitFor(() => expect(ran).toHaveLength(3));
    return ran.map((entry) => JSON.parse(JSON.stringify(entry).replaceAll(note.id, "<id>")));
  }

  it.each([false, true])(
    "on a tag jumps the tag feed, closes reminders, opens the overlay (jump fails: %s)",
    async (fails) => {
      expect(await clickTag(fails)).toEqual([
        ["jumpTo", { noteId: "<id>", filter: { tags: ["work"] } }],
        ["closeReminders", false],
        ["openTagOverlay", { tag: "Work", jump: "<id>" }],
      ]);
      expect(ui.get("tagOverlay")?.tag).toBe("Work");
    },
  );

  it("hand an https link to the opener once; a refused mailto link is logged, nothing thrown", async () => {
    ui = createUiStore();
    const removeListener = installLinkClickListener(window);
    const warn = vi.spyOn(logger, "warn").mockImplementation(() => {});
    try {
      const note = { ...(await storedNote()), html: tagHtml };
      await render(card(note));
      const [https, mailto] = document.querySelectorAll(".note-content a");
      await click(https!);
      await click(mailto!);
      await vi.waitFor(() => expect(warn).toHaveBeenCalledTimes(1));
      expect(warn.mock.calls[0]![0]).toMatch(/^opener\.openClickedLink: mailto:ann@example\.com: .+/);
      expect(readFileSync(openerLog, "utf8")).toBe("https://example.com/a?b=1\n");
      expect(ui.get("tagOverlay")).toBeNull();
    } finally {
      removeListener();
    }
  });
});

describe("the menu", () => {
  const openMenu = async () => {
    await click(document.querySelector('[aria-label="Note actions"]')!);
    return [...document.querySelectorAll(".note-menu-item")].map((item) => item.textContent);
  };
  const choose = async (label: string) =>
    click([...document.querySelectorAll(".note-menu-item")].find((item) => item.textContent === label)!);

  it("offers the items by the note's state and the lists' abilities", async () => {
    ui = createUiStore();
    ui.operations.toggleDebug();
    const note = { ...(await storedNote()), reminder_at: Date.now() + 3_600_000, archived: 1 };
    await render(card(note, { onJumpToNote: () => undefined }));
    expect(await openMenu()).toEqual([
      "Jump to note",
      "Edit",
      "Bump to today",
      "Clear reminder",
      "Unarchive",
      "Move to project",
      "Debug",
      "Delete",
    ]);
  });

  it("deletes the note once the confirmation is confirmed", async () => {
    ui = createUiStore();
    const note = await storedNote();
    await render(card(note));
    expect(await openMenu()).toEqual([
      "Edit",
      "Bump to today",
      "Set reminder",
      "Archive",
      "Move to project",
      "Delete",
    ]);
    await choose("Delete");
    expect(document.querySelector(".note-menu-item")).toBeNull();
    const confirm = [...document.querySelectorAll("button")].find(
      (b) => b.textContent === "Delete" && b.closest("[role=dialog]"),
    )!;
    await click(confirm);
    await vi.waitFor(async () => expect(await notes.getById(note.id)).toBeUndefined());
  });

  it("enters edit mode and marks the note edited until the card goes", async () => {
    ui = createUiStore();
    const note = await storedNote();
    const root = await render(card(note));
    await openMenu();
    await choose("Edit");
    expect(ui.get("editingNoteIds")).toEqual([note.id]);
    expect(document.querySelector(".inline-note-editor")).not.toBeNull();
    expect(document.querySelector('[aria-label="Note actions"]')).toBeNull();
    await act(async () => root.unmount());
    expect(ui.get("editingNoteIds")).toEqual([]);
  });
  it("shows the stored row in the debug view; a failed read is logged and the view can be opened again", async () => {
    ui = createUiStore();
    ui.operations.toggleDebug();
    const error = vi.spyOn(logger, "error").mockImplementation(() => {});
    const note = await storedNote("Stored text");
    const read = vi.spyOn(notes, "getByIdIncludingDeleted").mockRejectedValueOnce(new Error("disk gone"));
    await render(card(note));
    await openMenu();
    await choose("Debug");
    await vi.waitFor(() => expect(error).toHaveBeenCalledWith(`read note failed for ${note.id}: disk gone`));
    expect(document.querySelector('[role="dialog"]')).toBeNull();
    await openMenu();
    await choose("Debug");
    await vi.waitFor(() => expect(document.querySelector('[role="dialog"]')?.textContent).toContain(note.id));
    expect(read).toHaveBeenCalledTimes(2);
  });

  it("stays in edit mode when the save fails, and logs it", async () => {
    ui = createUiStore();
    const error = vi.spyOn(logger, "error").mockImplementation(() => {});
    const note = await storedNote();
    const failing = {
      save: async () => {
        throw new Error("disk full");
      },
      cancel: async () => undefined,
    };
    await render(card(note, {}, { inlineEdit: () => failing }));
    await openMenu();
    await choose("Edit");
    const save = () => [...document.querySelectorAll("button")].find((b) => b.textContent === "Save")!;
    await vi.waitFor(() => expect(save().disabled).toBe(false));
    await click(save());
    await vi.waitFor(() => expect(error).toHaveBeenCalledWith(`Failed to save note ${note.id}: disk full`));
    expect(document.querySelector(".inline-note-editor")).not.toBeNull();
    expect(ui.get("editingNoteIds")).toEqual([note.id]);
  });
});

describe("image tiles", () => {
  const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]);

  it("show a download mark on an empty tile, then the image once the row has its file", async () => {
    ui = createUiStore();
    const note = await storedNote();
    const id = randomUUID();
    await attachments.insertPendingDownload({ id, note_id: note.id });
    const root = await render(card({ ...note, attachment_count: 1 }));
    await settle(() => expect(document.querySelector(`[data-attachment-id="${id}"]`)).not.toBeNull());
    const tile = () => document.querySelector(`[data-attachment-id="${id}"]`)!;
    expect(tile().querySelector("img")).toBeNull();
    expect(tile().querySelector("[data-mark]")?.getAttribute("title")).toBe("Downloading");

    await fixture.files.write(id, png);
    await attachments.updateMetadata(id, { mime_type: "image/png" });
    await attachments.markDownloaded(id);
    await rerender(root, card({ ...note, attachment_count: 1, updated_at: note.updated_at + 1 }));
    await settle(() => expect(tile().querySelector("img")?.getAttribute("src")).toMatch(/^blob:/));
    expect(tile().querySelector("[data-mark]")).toBeNull();
    expect(attachmentUrlCache.get(id)).toBe(tile().querySelector("img")!.getAttribute("src"));
  });

  it.each([
    { fails: true, tiles: 2, pushes: 0, cached: true, deleted: 0 },
    { fails: false, tiles: 1, pushes: 1, cached: false, deleted: 1 },
  ])(
    "a delete whose soft-delete fails ($fails) leaves $tiles tiles and asks for $pushes pushes",
    async ({ fails, tiles, pushes, cached, deleted }) => {
      const note = await storedNote();
      const ids = [randomUUID(), randomUUID()];
      for (const id of ids) {
        await fixture.files.write(id, png);
        await attachments.insertSynced({ id, note_id: note.id, mime_type: "image/png" });
      }
      const shown = await resolveTiles(await attachments.listByNoteId(note.id), fixture.files.read);
      const state = createNoteCardState({ tiles: shown, viewerIndex: 0 });
      const error = vi.spyOn(logger, "error").mockImplementation(() => {});
      const revoke = vi.spyOn(URL, "revokeObjectURL");
      let pushed = 0;
      const failing = {
        listByNoteId: (noteId: string) => attachments.listByNoteId(noteId),
        softDelete: async () => {
          throw new Error("database is locked");
        },
      };
      await deleteAttachment(ids[0]!, state, {
        attachments: () => (fails ? failing : attachments),
        pushPending: () => void pushed++,
      });
      expect(state.get("tiles")).toHaveLength(tiles);
      expect(pushed).toBe(pushes);
      expect(attachmentUrlCache.has(ids[0]!)).toBe(cached);
      expect(revoke).toHaveBeenCalledTimes(deleted);
      expect(await attachments.listByNoteIdUncached(note.id)).toHaveLength(2 - deleted);
      expect(error.mock.calls).toEqual(
        fails ? [[`Failed to delete attachment ${ids[0]}: database is locked`]] : [],
      );
      expect(state.get("viewerIndex")).toBe(0);
    },
  );
});
