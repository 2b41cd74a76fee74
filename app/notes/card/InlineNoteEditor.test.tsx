// @vitest-environment happy-dom
import { noteProjector } from "../../docs";
import type { Editor } from "@tiptap/core";
import { act, useState } from "react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import * as Y from "yjs";
import { logger } from "../../host/logger";
import { DraftsRepository } from "../../db/draftsRepository";
import { NotesRepository } from "../../db/notesRepository";
import type { NoteRow } from "../../db/rows";
import { dbHostForFile } from "../../db/testHost";
import { docToPlaintext } from "../../docs";
import { makeUpdate, p } from "../../docs/testSupport";
import { setDraftsRepository } from "../../stores/files/draftAutosave";
import { storeFixture, type StoreFixture } from "../../stores/notes/notesStoreTestSupport";
import { createUiStore } from "../../stores/page/uiStore";
import { uiTestSetup } from "../../ui/uiTestSupport";
import { pressKey, typeText } from "../editor/editorTestSupport";
import { inlineEditActions } from "./inlineEditActions";
import { InlineNoteEditor } from "./InlineNoteEditor";
import { TagsRepoContext } from "../editor/tagsRepoContext";

const dbHost = dbHostForFile();
const { render } = uiTestSetup();

let fixture: StoreFixture;
let drafts: DraftsRepository;
let notes: NotesRepository;
const ui = createUiStore();
const noTags = () => ({ list: async () => [] });
beforeAll(async () => {
  fixture = await storeFixture(dbHost);
  drafts = new DraftsRepository(fixture.db);
  notes = new NotesRepository(fixture.db, noteProjector);
  setDraftsRepository(drafts);
});
afterEach(() => setDraftsRepository(drafts));

const actions = () =>
  inlineEditActions({
    getNote: (id) => notes.getById(id),
    updateNote: (args) => fixture.store.operations.updateNote(args).promise,
    setNoteEditing: (args) => ui.operations.setNoteEditing(args),
  });

/** A card as the notes screen shows it: the note's text, or its edit mode. */
function Card({ note }: { note: NoteRow }) {
  const [editing, setEditing] = useState(true);
  if (!editing) return <div className="card-text">{note.plaintext}</div>;
  const leave = () => setEditing(false);
  return (
    <InlineNoteEditor
      note={note}
      readDocument={(id) => notes.getDocument(id)}
      placeholderHtml={note.html}
      onSave={(doc) => actions().save(note.id, doc, leave)}
      onCancel={() => void actions().cancel(note.id, leave)}
    />
  );
}

async function newNote(text: string): Promise<NoteRow> {
  const id = await fixture.store.operations.createNote({ crdt_doc: makeUpdate([p(text)]) }).promise;
  return (await notes.getById(id))!;
}

async function edit(note: NoteRow) {
  const root = await render(
    <TagsRepoContext.Provider value={noTags}>
      <Card note={note} />
    </TagsRepoContext.Provider>,
  );
  const editable = () =>
    document.querySelector<HTMLElement & { editor?: Editor }>(".inline-editor .ProseMirror");
  await vi.waitFor(async () => {
    await act(() => new Promise((resolve) => setTimeout(resolve, 10)));
    expect(editable()?.editor).toBeDefined();
  });
  const editor = editable()!.editor!;
  const editing = () => document.querySelector(".inline-editor") !== null;
  return { editor, root, text: () => editor.getText(), editing };
}

const storedText = async (id: string) => {
  const doc = new Y.Doc();
  Y.applyUpdate(doc, (await notes.getById(id))!.crdt_doc);
  return docToPlaintext(doc.getXmlFragment("content"));
};

describe("InlineNoteEditor", () => {
  it("keeps the draft of an editor that went away for the next edit", async () => {
    const note = await newNote("saved");
    const first = await edit(note);
    await act(async () => typeText(first.editor, "draft "));
    await act(async () => first.root.unmount());
    await vi.waitFor(async () => expect(await drafts.get(note.id)).not.toBeNull());

    const second = await edit(note);
    expect(second.text()).toBe("draft saved");
  });

  it("throws the draft away on Escape, and the next edit starts from the saved note", async () => {
    const note = await newNote("kept");
    const { editor, editing } = await edit(note);
    await act(async () => typeText(editor, "gone "));
    await act(async () => void pressKey(editor, "Escape"));
    expect(editing()).toBe(false);
    expect(await drafts.get(note.id)).toBeNull();
    await new Promise((resolve) => setTimeout(resolve, 400));
    expect(await drafts.get(note.id)).toBeNull();
    expect((await edit(note)).text()).toBe("kept");
  });

  it("leaves on Escape as an engine sends it, which the editor itself marks handled", async () => {
    const note = await newNote("kept");
    const { editor, editing } = await edit(note);
    await act(async () => typeText(editor, "gone "));
    const escape = new KeyboardEvent("keydown", {
      key: "Escape",
      keyCode: 27,
      bubbles: true,
      cancelable: true,
    });
    await act(async () => void editor.view.dom.dispatchEvent(escape));
    expect(escape.defaultPrevented).toBe(true);
    expect(editing()).toBe(false);
  });

  it("saves on Ctrl+Enter with what another writer stored meanwhile, without a line break", async () => {
    const note = await newNote("mine");
    ui.operations.setNoteEditing({ id: note.id, editing: true });
    const { editor, editing } = await edit(note);
    await act(async () => typeText(editor, "edited "));

    // Another device's change reaches the stored note through another repository instance.
    const theirs = new Y.Doc();
    Y.applyUpdate(theirs, note.crdt_doc);
    const content = theirs.getXmlFragment("content");
    const line = new Y.XmlElement("paragraph");
    line.insert(0, [new Y.XmlText("theirs")]);
    content.insert(content.length, [line]);
    const row = (await notes.getById(note.id))!;
    await new NotesRepository(fixture.db, noteProjector).saveContent(
      { ...row, crdt_doc: Y.encodeStateAsUpdate(theirs) },
      { markDirty: true },
    );

    await act(async () => void pressKey(editor, "Mod-Enter"));
    await vi.waitFor(async () => {
      await act(() => new Promise((resolve) => setTimeout(resolve, 10)));
      expect(editing()).toBe(false);
    });
    expect(await storedText(note.id)).toBe("edited mine\ntheirs");
    expect(ui.get("editingNoteIds")).not.toContain(note.id);
    expect(await drafts.get(note.id)).toBeNull();
  });

  it("logs a draft it cannot read and edits the note as stored", async () => {
    const note = await newNote("as stored");
    const errors = vi.spyOn(logger, "error").mockResolvedValue(undefined);
    setDraftsRepository({
      get: () => Promise.reject(new Error("disk gone")),
    } as unknown as DraftsRepository);
    const { text } = await edit(note);
    expect(text()).toBe("as stored");
    expect(errors).toHaveBeenCalledWith(`read draft failed for ${note.id}: disk gone`);
    errors.mockRestore();
  });
});
