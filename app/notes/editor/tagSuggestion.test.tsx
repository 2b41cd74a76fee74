// @vitest-environment happy-dom
import { noteProjector } from "../../docs";
import type { Editor } from "@tiptap/core";
import { act } from "react";
import { beforeAll, describe, expect, it, vi } from "vitest";
import * as Y from "yjs";
import { openDatabase } from "../../db/database";
import { NotesRepository } from "../../db/notesRepository";
import { seedNotes } from "../../db/notesTestSupport";
import { TagsRepository } from "../../db/tagsRepository";
import { dbHostForFile } from "../../db/testHost";
import { dump } from "../../docs/testSupport";
import { uiTestSetup } from "../../ui/uiTestSupport";
import { pressKey, typeText } from "./editorTestSupport";
import { NoteEditor } from "./NoteEditor";
import { TagsRepoContext } from "./tagsRepoContext";

const { freshFile } = dbHostForFile();
const { render } = uiTestSetup();

async function notebook(tags: string[][]): Promise<TagsRepository> {
  const db = await openDatabase(freshFile());
  const specs = tags.map((t, i) => ({ id: `n${i}`, created_at: i + 1, tags: t }));
  await seedNotes(new NotesRepository(db, noteProjector), specs);
  return new TagsRepository(db);
}

async function mount(tags: TagsRepository) {
  const doc = new Y.Doc();
  let editor: Editor | undefined;
  await render(
    <TagsRepoContext.Provider value={() => tags}>
      <NoteEditor
        fragment={doc.getXmlFragment("content")}
        className="compose-editor"
        autofocus
        onEditor={(e) => (editor = e)}
      />
    </TagsRepoContext.Provider>,
  );
  return { editor: editor!, content: () => dump(doc.getXmlFragment("content")) };
}

const type = (editor: Editor, text: string) => act(async () => typeText(editor, text));
const key = (editor: Editor, combo: string) => act(async () => void pressKey(editor, combo));
const rows = () =>
  [...document.querySelectorAll(".mention-popup-item")].map(
    (row) =>
      `${row.querySelector(".mention-popup-tag")!.textContent} ${row.querySelector(".mention-popup-meta")!.textContent}` +
      (row.classList.contains("is-selected") ? " *" : ""),
  );
// The popup's queries run through the real database; a settled one shows in the rows.
const settle = () => act(() => new Promise((resolve) => setTimeout(resolve, 20)));
const showsRows = (want: string[]) =>
  vi.waitFor(async () => {
    await settle();
    expect(rows()).toEqual(want);
  });

describe("the tag suggestion over a notebook's tags", () => {
  let tags: TagsRepository;
  beforeAll(async () => {
    tags = await notebook([...Array(5).fill(["work"]), ["world"], ["world"]]);
  });

  it("lists the tags that start with the query, most used first, with a create row", async () => {
    const { editor } = await mount(tags);
    await type(editor, "#wo");
    await showsRows(["#work 5 *", "#world 2", "#wo create new"]);
    expect(document.querySelector(".mention-popup-anchor")?.parentElement).toBe(document.body);
    await type(editor, "rk");
    await showsRows(["#work 5 *"]);
  });

  it("moves the highlight round with the arrows and back to the first row on new rows", async () => {
    const { editor } = await mount(tags);
    await type(editor, "#wo");
    await showsRows(["#work 5 *", "#world 2", "#wo create new"]);
    await key(editor, "ArrowUp");
    expect(rows()[2]).toBe("#wo create new *");
    await key(editor, "ArrowDown");
    await key(editor, "ArrowDown");
    expect(rows()[1]).toBe("#world 2 *");
    await type(editor, "r");
    await showsRows(["#work 5 *", "#world 2", "#wor create new"]);
  });

  it.each([
    ["a listed tag", "#wo", "Enter", 'mention{"text":"work","indicator":"#","tag":"work"}'],
    ["a query with capitals", "#Work", "Enter", 'mention{"text":"work","indicator":"#","tag":"work"}'],
    ["a new tag", "#Plans", "Enter", 'mention{"text":"plans","indicator":"#","tag":"plans"}'],
    ["words", "#two words", "Enter", 'mention{"text":"two words","indicator":"#","tag":"two words"}'],
    ["a row pressed", "#wo", "press", 'mention{"text":"world","indicator":"#","tag":"world"}'],
  ])("puts %s in place of the run, then one space", async (_, typed, how, tag) => {
    const { editor, content } = await mount(tags);
    await type(editor, `see ${typed}`);
    await vi.waitFor(async () => {
      await settle();
      expect(rows().length).toBeGreaterThan(0);
    });
    if (how === "press") {
      const press = new MouseEvent("mousedown", { bubbles: true, cancelable: true });
      await act(async () => void document.querySelectorAll(".mention-popup-item")[1]!.dispatchEvent(press));
      expect(press.defaultPrevented).toBe(true);
    } else await key(editor, how);
    expect(content()).toBe(`paragraph[T("see ") ${tag} T(" ")]`);
    expect(editor.isFocused).toBe(true);
    expect(document.querySelector(".mention-popup-anchor")).toBeNull();

    // Backspace right after the tag takes it whole.
    await act(async () => void editor.commands.setTextSelection(editor.state.selection.from - 1));
    await key(editor, "Backspace");
    expect(content()).toBe('paragraph[T("see  ")]');
  });

  it("closes on Escape, leaving the text as typed, and stays closed for that #", async () => {
    const { editor, content } = await mount(tags);
    await type(editor, "#two words");
    await showsRows(["#two words create new *"]);
    await key(editor, "Escape");
    expect(document.querySelector(".mention-popup-anchor")).toBeNull();
    await type(editor, " more");
    await settle();
    expect(document.querySelector(".mention-popup-anchor")).toBeNull();
    await key(editor, "Enter");
    expect(content()).toBe('paragraph[T("#two words more")] paragraph');
    await type(editor, "#w");
    await showsRows(["#work 5 *", "#world 2", "#w create new"]);
  });
});

describe("the tag suggestion in a notebook without tags", () => {
  it("opens nothing on #, yet takes Enter right after it", async () => {
    const { editor, content } = await mount(await notebook([]));
    await type(editor, "#");
    await settle();
    expect(document.querySelector(".mention-popup")).toBeNull();
    await key(editor, "Enter");
    expect(content()).toBe('paragraph[T("#")]');
  });
});
