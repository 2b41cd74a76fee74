// @vitest-environment happy-dom
// The composer over a real notes store and drafts table of the harness: pasting images, the send
// rules, the project chips, the draft kept across edits and failed sends, the editor made after the
// window's first screen, and the submit handler.
import { noteProjector } from "../../docs";
import type { Editor } from "@tiptap/core";
import { act } from "react";
import type { Root } from "react-dom/client";
import { afterEach, beforeAll, describe, expect, it, onTestFinished, vi } from "vitest";
import * as Y from "yjs";
import { logger } from "../../host/logger";
import { DraftsRepository } from "../../db/draftsRepository";
import { NotesRepository } from "../../db/notesRepository";
import { dbHostForFile } from "../../db/testHost";
import { docToPlaintext } from "../../docs";
import { setDraftsRepository } from "../../stores/files/draftAutosave";
import { firstScreenShown, holdUntilFirstScreen } from "../../stores/session/firstScreen";
import type { NewNote } from "../../stores/notes/notesStoreTypes";
import { storeFixture, type StoreFixture } from "../../stores/notes/notesStoreTestSupport";
import { createUiStore, type UiStore } from "../../stores/page/uiStore";
import { click, uiTestSetup } from "../../ui/uiTestSupport";
import type { ComposeProject } from "./ComposeBox";
import { Composer } from "./Composer";
import { composeSubmit, newNoteScrollDelayMs, type ComposeSubmitTarget } from "./composeSubmit";
import { pasteEvent, undecodedImages } from "./composerTestSupport";
import { pressKey, typeText } from "../editor/editorTestSupport";
import { TagsRepoContext } from "../editor/tagsRepoContext";
import { UiStoreContext } from "./uiStoreContext";

const dbHost = dbHostForFile();
const { render } = uiTestSetup();
undecodedImages();

let fixture: StoreFixture;
let drafts: DraftsRepository;
let notes: NotesRepository;
beforeAll(async () => {
  fixture = await storeFixture(dbHost);
  drafts = new DraftsRepository(fixture.db);
  notes = new NotesRepository(fixture.db, noteProjector);
  setDraftsRepository(drafts);
});
afterEach(async () => {
  await drafts.clear("compose");
});

const projects: ComposeProject[] = [
  { id: "p-work", name: "Work", color: "#0090ff" },
  { id: "p-home", name: "Home", color: "#30a46c" },
];
const noTags = () => ({ list: async () => [] });

/** A feed that has everything loaded and records what the handler asks of it and its scroller. */
function feedStandIn(hasNewer = false) {
  const calls: string[] = [];
  const target: ComposeSubmitTarget = {
    view: { hasNewer, totalCount: 7, resetToLatest: () => calls.push("resetToLatest") },
    scroller: {
      scrollToEnd: () => calls.push("scrollToEnd"),
      virtualizer: {
        scrollToIndex: (index: number, options?: { align?: string }) =>
          calls.push(`scrollToIndex ${index} ${options?.align}`),
      } as unknown as ComposeSubmitTarget["scroller"]["virtualizer"],
    },
    createNote: (note) => fixture.store.operations.createNote(note).promise,
  };
  return { target, calls };
}

/** The notes created through the handler, by the arguments the store got. */
function recordingSubmit() {
  const created: NewNote[] = [];
  const { target } = feedStandIn();
  const createNote = target.createNote;
  target.createNote = (note) => {
    created.push(note);
    return createNote(note);
  };
  return { onSubmit: composeSubmit(() => target), created };
}

/** Waits for a condition with the page's pending work (reads, sends) run inside act. */
const until = <T,>(check: () => T | Promise<T>): Promise<T> =>
  vi.waitFor(async () => {
    await act(() => new Promise((resolve) => setTimeout(resolve, 10)));
    return check();
  });

type Selection = string | null | undefined;

/** `held`: a send waits for it before the note is created; `draft`: the compose draft's text. */
async function mountComposer(selectedProjectId: Selection = undefined, held?: Promise<void>, draft?: string) {
  const ui: UiStore = createUiStore();
  if (draft !== undefined) {
    const doc = new Y.Doc();
    const paragraph = new Y.XmlElement("paragraph");
    paragraph.insert(0, [new Y.XmlText(draft)]);
    doc.getXmlFragment("content").insert(0, [paragraph]);
    ui.operations.restoreComposeDraft(Y.encodeStateAsUpdate(doc));
    doc.destroy();
  }
  const { onSubmit: record, created } = recordingSubmit();
  const onSubmit: typeof record = async (...args) => {
    await held;
    return record(...args);
  };
  const tree = (selection: Selection) => (
    <TagsRepoContext.Provider value={noTags}>
      <UiStoreContext.Provider value={() => ui}>
        <Composer onSubmit={onSubmit} selectedProjectId={selection} projects={projects} />
      </UiStoreContext.Provider>
    </TagsRepoContext.Provider>
  );
  const root: Root = await render(tree(selectedProjectId));
  const editor = async (): Promise<Editor> => {
    return until(() => {
      const found = document.querySelector<HTMLElement & { editor?: Editor }>(
        ".compose-editor .ProseMirror",
      )?.editor;
      expect(found?.isDestroyed).toBe(false);
      return found!;
    });
  };
  const button = (label: string) =>
    document.querySelector<HTMLButtonElement>(`button[aria-label="${label}"]`)!;
  const chips = () => [...document.querySelectorAll<HTMLButtonElement>(".compose-chip")];
  return {
    ui,
    created,
    editor,
    send: () => button("Send"),
    thumbnails: () =>
      [...document.querySelectorAll<HTMLImageElement>(".ui-image-tile img")].map((i) => i.alt),
    chips: () => chips().map((c) => c.textContent),
    chosenChip: () => chips().find((c) => c.getAttribute("aria-pressed") === "true")?.textContent,
    chip: (name: string) => chips().find((c) => c.textContent === name)!,
    select: (selection: Selection) => act(async () => root.render(tree(selection))),
  };
}

type Composed = Awaited<ReturnType<typeof mountComposer>>;

const png = (name: string) => new File([Uint8Array.of(137, 80, 78, 71)], name, { type: "image/png" });

async function paste(editor: Editor, event: ClipboardEvent): Promise<void> {
  await act(async () => void editor.view.dom.dispatchEvent(event));
}

async function sendWithKeys(composed: Composed): Promise<void> {
  const before = composed.created.length;
  const draft = composed.ui.get("composeDraft").ydoc;
  const editor = await composed.editor();
  // The whole send inside one act: the store's write and the new box that follows it.
  await act(async () => {
    pressKey(editor, "Mod-Enter");
    await vi.waitFor(() => expect(composed.ui.get("composeDraft").ydoc).not.toBe(draft));
    await new Promise((resolve) => setTimeout(resolve, 20));
  });
  expect(composed.created.length).toBe(before + 1);
  await until(async () => expect((await composed.editor()).getText()).toBe(""));
}

const storedText = (note: NewNote) => {
  const doc = new Y.Doc();
  Y.applyUpdate(doc, note.crdt_doc);
  return docToPlaintext(doc.getXmlFragment("content"));
};

describe("pasting into the composer", () => {
  it.each([
    { what: "a named PNG", files: [png("shot.png")], text: undefined, thumbnails: ["shot.png"], typed: "" },
    {
      what: "a PNG without a name, with text",
      files: [png("")],
      text: "words",
      thumbnails: ["pasted-image"],
      typed: "",
    },
    { what: "plain text", files: [], text: "plain words", thumbnails: [], typed: "plain words" },
    // Taken by the list's own paste handler, which runs before the clipboard is asked for an image.
    {
      what: "a numbered list as text",
      files: [],
      text: "1. one\n2. two",
      thumbnails: [],
      list: ["one", "two"],
    },
    {
      what: "a PDF with text",
      files: [new File([Uint8Array.of(37, 80, 68, 70)], "a.pdf", { type: "application/pdf" })],
      text: "fallback",
      thumbnails: [],
      typed: "fallback",
    },
  ])("$what", async ({ files, text, thumbnails, typed, list }) => {
    const composed = await mountComposer();
    const editor = await composed.editor();
    const event = pasteEvent(files, text);
    await paste(editor, event);
    // A paste with no image asks the host for the clipboard first and only then puts the text in.
    await until(() => {
      expect(composed.thumbnails()).toEqual(thumbnails);
      const items = [...document.querySelectorAll(".compose-editor ol li")].map((li) => li.textContent);
      expect(items).toEqual(list ?? []);
      if (typed !== undefined) expect(editor.getText()).toBe(typed);
    });
  });
});

describe("the editor in the window's first screen", () => {
  // The boot holds the first screen until it is drawn; an empty draft's editor waits for it.
  const holdFirstScreen = () => {
    holdUntilFirstScreen();
    onTestFinished(firstScreenShown);
  };
  const made = () =>
    document.querySelector<HTMLElement & { editor?: Editor }>(".compose-editor .ProseMirror")?.editor;
  const standIn = () => document.querySelector<HTMLElement>(".compose-editor .ProseMirror")!;
  const boxHtml = () => document.querySelector(".compose-box")!.outerHTML;

  it("shows a stand-in of an empty editor's look with the focus until the screen is up, then the editor has it", async () => {
    const plain = await mountComposer();
    await plain.editor();
    const editorHtml = boxHtml().replace(" ProseMirror-focused", "");
    document.body.innerHTML = "";

    holdFirstScreen();
    const composed = await mountComposer();
    await act(async () => new Promise((resolve) => setTimeout(resolve, 20)));
    expect(made()).toBeUndefined();
    expect(boxHtml()).toBe(editorHtml);
    expect(document.activeElement).toBe(standIn());

    await act(async () => firstScreenShown());
    const editor = await composed.editor();
    expect(document.activeElement).toBe(editor.view.dom);
  });

  it.each([
    {
      what: "a key",
      give: (el: HTMLElement) =>
        el.dispatchEvent(new KeyboardEvent("keydown", { key: "Control", bubbles: true, cancelable: true })),
      check: (editor: Editor) => expect(editor.getText()).toBe(""),
    },
    {
      what: "text that still reaches the stand-in",
      give: (el: HTMLElement) =>
        el.dispatchEvent(
          new InputEvent("beforeinput", {
            inputType: "insertText",
            data: "x",
            bubbles: true,
            cancelable: true,
          }),
        ),
      check: (editor: Editor) => expect(editor.getText()).toBe("x"),
    },
    {
      what: "a toolbar press",
      give: () => document.querySelector<HTMLButtonElement>('button[aria-label="Bold"]')!.click(),
      check: (editor: Editor) => expect(editor.isActive("bold")).toBe(true),
    },
  ])("makes the editor on $what and hands it on", async ({ give, check }) => {
    holdFirstScreen();
    await mountComposer();
    expect(made()).toBeUndefined();
    let during: Editor | undefined;
    await act(async () => {
      give(standIn());
      during = made();
    });
    expect(during).toBeDefined();
    check(during!);
    expect(document.activeElement).toBe(during!.view.dom);
  });

  it("leaves the focus where the user moved it before the editor came", async () => {
    holdFirstScreen();
    const composed = await mountComposer();
    const field = document.body.appendChild(document.createElement("input"));
    field.focus();
    await act(async () => firstScreenShown());
    await composed.editor();
    expect(document.activeElement).toBe(field);
  });

  it("makes a draft's editor at once, with its text", async () => {
    holdFirstScreen();
    const composed = await mountComposer(undefined, undefined, "half a thought");
    expect((await composed.editor()).getText()).toBe("half a thought");
  });
});

describe("sending", () => {
  it("needs text: images alone keep Send disabled; an image is removed by its x", async () => {
    const composed = await mountComposer();
    const editor = await composed.editor();
    await paste(editor, pasteEvent([png("a.png"), png("b.png"), png("c.png")]));
    await until(() => expect(composed.thumbnails()).toEqual(["a.png", "b.png", "c.png"]));
    await click(document.querySelectorAll('[aria-label="Remove image"]')[1]!);
    expect(composed.thumbnails()).toEqual(["a.png", "c.png"]);
    expect(composed.send().disabled).toBe(true);
    await act(async () => void pressKey(editor, "Mod-Enter"));
    await act(async () => typeText(editor, "x"));
    expect(composed.send().disabled).toBe(false);
    expect(composed.created).toEqual([]);
  });

  it("sends on Ctrl+Enter without a line break, with the images, and starts an empty draft", async () => {
    const composed = await mountComposer();
    const editor = await composed.editor();
    await act(async () => typeText(editor, "hello"));
    await paste(editor, pasteEvent([png("one.png"), png("two.png")]));
    await until(() => expect(composed.thumbnails()).toHaveLength(2));
    const firstDraft = composed.ui.get("composeDraft").ydoc;
    await sendWithKeys(composed);

    const [note] = composed.created;
    expect(storedText(note!)).toBe("hello");
    expect(note!.attachments?.map((a) => [a.filename, a.mimeType, a.width])).toEqual([
      ["one.png", "image/png", undefined],
      ["two.png", "image/png", undefined],
    ]);
    expect(note!.projectId).toBeNull();
    expect(composed.thumbnails()).toEqual([]);
    expect(composed.ui.get("composeDraft").ydoc).not.toBe(firstDraft);
    expect(await drafts.get("compose")).toBeNull();
  });

  it("sends once for two quick presses", async () => {
    const composed = await mountComposer();
    const editor = await composed.editor();
    await act(async () => typeText(editor, "only once"));
    await act(async () => {
      pressKey(editor, "Mod-Enter");
      pressKey(editor, "Mod-Enter");
    });
    await until(async () => expect((await composed.editor()).getText()).toBe(""));
    expect(composed.created.map(storedText)).toEqual(["only once"]);
  });

  it("keeps the text read-only while a slow send runs; an image read meanwhile goes into the next draft", async () => {
    let release = () => {};
    const composed = await mountComposer(undefined, new Promise((resolve) => (release = resolve)));
    const editor = await composed.editor();
    await act(async () => typeText(editor, "slow send"));
    // Pasted just before the send: its reading ends while the send waits.
    await act(async () => {
      editor.view.dom.dispatchEvent(pasteEvent([png("late.png")]));
      pressKey(editor, "Mod-Enter");
    });
    await until(() => expect(composed.send().disabled).toBe(true));
    expect(editor.isEditable).toBe(false);
    expect(editor.view.dom.getAttribute("contenteditable")).toBe("false");
    expect(document.querySelector<HTMLButtonElement>('[aria-label="Attach images"]')!.disabled).toBe(true);
    await paste(editor, pasteEvent([], " and more"));
    expect(editor.getText()).toBe("slow send");

    await act(async () => release());
    await until(async () => expect((await composed.editor()).getText()).toBe(""));
    expect(composed.created.map(storedText)).toEqual(["slow send"]);
    expect(composed.created[0]!.attachments).toBeUndefined();
    await until(() => expect(composed.thumbnails()).toEqual(["late.png"]));
    expect((await composed.editor()).isEditable).toBe(true);
  });

  it("keeps the chosen chip after a send, and follows the sidebar's selection", async () => {
    const composed = await mountComposer();
    expect(composed.chips()).toEqual(["Personal", "Work", "Home"]);
    expect(composed.chosenChip()).toBe("Personal");
    await click(composed.chip("Work"));
    await act(async () => typeText(await composed.editor(), "for work"));
    await sendWithKeys(composed);
    expect(composed.created.at(-1)!.projectId).toBe("p-work");
    expect(composed.chosenChip()).toBe("Work");

    await composed.select("p-home");
    expect(composed.chips()).toEqual([]);
    await act(async () => typeText(await composed.editor(), "for home"));
    await sendWithKeys(composed);
    expect(composed.created.at(-1)!.projectId).toBe("p-home");

    await composed.select(null);
    expect(composed.chips()).toEqual([]);
    await composed.select(undefined);
    expect(composed.chosenChip()).toBe("Personal");
  });
});

describe("the compose draft", () => {
  it("is stored while there is text and removed when all text is deleted", async () => {
    const composed = await mountComposer();
    const editor = await composed.editor();
    await act(async () => typeText(editor, "keep me"));
    await until(async () => expect(await drafts.get("compose")).not.toBeNull());
    await act(async () => void editor.commands.clearContent(true));
    expect(await drafts.get("compose")).toBeNull();
    await new Promise((resolve) => setTimeout(resolve, 400));
    expect(await drafts.get("compose")).toBeNull();
  });

  it("survives a note the database refuses, with its images, and the failure is logged once", async () => {
    const errors = vi.spyOn(logger, "error").mockResolvedValue(undefined);
    await fixture.db.execute(
      "CREATE TRIGGER refuse_notes BEFORE INSERT ON notes BEGIN SELECT RAISE(ABORT, 'notes refused'); END",
    );
    try {
      const composed = await mountComposer();
      const editor = await composed.editor();
      await act(async () => typeText(editor, "do not lose me"));
      await paste(editor, pasteEvent([png("kept.png")]));
      await until(() => expect(composed.thumbnails()).toEqual(["kept.png"]));
      await act(async () => {
        pressKey(editor, "Mod-Enter");
        await vi.waitFor(() => expect(errors).toHaveBeenCalledTimes(1));
      });

      expect(String(errors.mock.calls[0]![0])).toContain("notes refused");
      expect((await composed.editor()).getText()).toBe("do not lose me");
      expect(composed.thumbnails()).toEqual(["kept.png"]);
      expect(composed.send().disabled).toBe(false);
      const stored = await until(async () => {
        const draft = await drafts.get("compose");
        expect(draft).not.toBeNull();
        return draft!;
      });
      const doc = new Y.Doc();
      Y.applyUpdate(doc, stored);
      expect(docToPlaintext(doc.getXmlFragment("content"))).toBe("do not lose me");
    } finally {
      await fixture.db.execute("DROP TRIGGER refuse_notes");
      errors.mockRestore();
    }
  });
});

describe("the notes screen's submit handler", () => {
  const composedDoc = () => {
    const doc = new Y.Doc();
    const line = new Y.XmlElement("paragraph");
    line.insert(0, [new Y.XmlText("new note")]);
    doc.getXmlFragment("content").insert(0, [line]);
    return doc;
  };

  it("stores the note and brings the row at the old count to the bottom", async () => {
    const { target, calls } = feedStandIn(false);
    const doc = composedDoc();
    const before = fixture.changes.length;
    await composeSubmit(() => target)(doc, [], "p-work");

    const id = fixture.changes.at(-1)!.added![0]!;
    expect(fixture.changes.length).toBe(before + 1);
    expect((await notes.getById(id))?.project_id).toBe("p-work");
    expect(doc.isDestroyed).toBe(true);
    expect(calls).toEqual([]);
    await vi.waitFor(() => expect(calls).toEqual(["scrollToIndex 7 end"]), {
      timeout: newNoteScrollDelayMs * 20,
    });
  });

  it("goes back to the newest page when newer notes were not loaded", async () => {
    const { target, calls } = feedStandIn(true);
    await composeSubmit(() => target)(composedDoc(), [], null);
    expect(calls).toEqual(["resetToLatest", "scrollToEnd"]);
  });

  it("passes the store's failure on and moves nothing", async () => {
    const { target, calls } = feedStandIn(false);
    target.createNote = () => Promise.reject(new Error("disk full"));
    await expect(composeSubmit(() => target)(composedDoc(), [], null)).rejects.toThrow("disk full");
    await new Promise((resolve) => setTimeout(resolve, newNoteScrollDelayMs * 2));
    expect(calls).toEqual([]);
  });
});
