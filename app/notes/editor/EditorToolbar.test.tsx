// @vitest-environment happy-dom
import type { Editor } from "@tiptap/core";
import { act, useState } from "react";
import { describe, expect, it, vi } from "vitest";
import * as Y from "yjs";
import { htmlToDoc, jsonToDoc } from "../../docs/index";
import { dump, el, makeDoc, p, txt } from "../../docs/testSupport";
import { click, uiTestSetup } from "../../ui/uiTestSupport";
import { EditorToolbar } from "./EditorToolbar";
import { NoteEditor, type NoteEditorProps } from "./NoteEditor";

const { render } = uiTestSetup();

function Composer(
  props: Omit<NoteEditorProps, "className" | "onEditor"> & { onEditor?: (e: Editor) => void },
) {
  const [editor, setEditor] = useState<Editor | null>(null);
  return (
    <div>
      {editor && <EditorToolbar editor={editor} />}
      <NoteEditor
        className="compose-editor"
        {...props}
        onEditor={(e) => {
          props.onEditor?.(e);
          setEditor(e);
        }}
      />
    </div>
  );
}

async function mount(doc: Y.Doc, props: Partial<NoteEditorProps> = {}): Promise<Editor> {
  let editor: Editor | undefined;
  await render(
    <Composer
      fragment={doc.getXmlFragment("content")}
      {...props}
      onEditor={(e) => {
        editor = e;
        props.onEditor?.(e);
      }}
    />,
  );
  return editor!;
}

const button = (label: string) => document.querySelector<HTMLButtonElement>(`button[aria-label="${label}"]`)!;
const state = (label: string) => ({
  active: button(label).getAttribute("aria-pressed") === "true",
  enabled: !button(label).hasAttribute("aria-disabled"),
});

describe("EditorToolbar", () => {
  it("shows the eleven entries in order, each labelled", async () => {
    await mount(makeDoc([p("a")]));
    const labels = [...document.querySelectorAll('[role="toolbar"] button')].map((b) =>
      b.getAttribute("title"),
    );
    expect(labels).toEqual([
      "Mention",
      "Bold",
      "Italic",
      "Strikethrough",
      "Inline code",
      "Heading 1",
      "Heading 2",
      "Bulleted list",
      "Numbered list",
      "Quote",
      "Code block",
    ]);
    expect(document.querySelector('[role="toolbar"]')!.classList.contains("no-select")).toBe(true);
  });

  it("inside a code block disables the marks and still inserts a # through Mention", async () => {
    const doc = makeDoc([el("codeBlock", {}, txt("x"))]);
    const editor = await mount(doc);
    await act(async () => void editor.commands.setTextSelection(2));
    for (const label of ["Bold", "Italic", "Strikethrough", "Inline code"]) {
      expect(state(label), label).toEqual({ active: false, enabled: false });
    }
    expect(state("Code block")).toEqual({ active: true, enabled: true });
    expect(state("Mention")).toEqual({ active: false, enabled: true });
    await click(button("Bold"));
    await click(button("Mention"));
    expect(dump(doc.getXmlFragment("content"))).toMatch(/^codeBlock\[T\("x#"\)\]/);
  });

  const heading = (level: string, text: string) => ({
    type: "heading",
    attrs: { level },
    content: [{ type: "text", text }],
  });
  it.each<[string, () => Y.Doc]>([
    ["from HTML", () => htmlToDoc("<h2>Plan</h2><h1>Title</h1>")],
    [
      "from an archive, whose JSON holds the level as text,",
      () => {
        const doc = new Y.Doc();
        Y.applyUpdate(doc, jsonToDoc({ content: [heading("2", "Plan"), heading("1", "Title")] }));
        return doc;
      },
    ],
  ])("marks a heading imported %s active under its level", async (_from, imported) => {
    const editor = await mount(imported());
    await act(async () => void editor.commands.setTextSelection(2));
    expect([state("Heading 1").active, state("Heading 2").active]).toEqual([false, true]);
    await act(async () => void editor.commands.setTextSelection(8));
    expect([state("Heading 1").active, state("Heading 2").active]).toEqual([true, false]);
  });

  it("marks Bold active inside bold text and toggles it off, the editor keeping its focus", async () => {
    const doc = makeDoc([p(txt(["bold", { bold: true }], " plain"))]);
    const editor = await mount(doc);
    await act(async () => void editor.commands.focus(3));
    expect(state("Bold")).toEqual({ active: true, enabled: true });
    expect(state("Italic")).toEqual({ active: false, enabled: true });

    const press = new MouseEvent("mousedown", { bubbles: true, cancelable: true, button: 0 });
    button("Bold").dispatchEvent(press);
    expect(press.defaultPrevented).toBe(true);
    await act(async () => void editor.commands.setTextSelection({ from: 1, to: 5 }));
    await click(button("Bold"));
    expect(dump(doc.getXmlFragment("content"))).toMatch(/^paragraph\[T\("bold plain"\)\]/);
    expect(state("Bold").active).toBe(false);
    expect(editor.isFocused).toBe(true);
  });
});

describe("NoteEditor", () => {
  it("hands the editor over once, puts the caret at the start with autofocus and forwards blur", async () => {
    const onEditor = vi.fn();
    const onBlur = vi.fn();
    const editor = await mount(makeDoc([p("first"), p("second")]), { autofocus: true, onBlur, onEditor });
    expect(onEditor).toHaveBeenCalledTimes(1);
    expect(editor.state.selection.from).toBe(1);
    expect(document.querySelector(".compose-editor .ProseMirror")).not.toBeNull();
    await act(async () => editor.view.dom.dispatchEvent(new FocusEvent("blur")));
    expect(onBlur).toHaveBeenCalledTimes(1);
  });

  it("shows the placeholder only when given, and adds no style element", async () => {
    await mount(makeDoc([]), { placeholder: "Write a note" });
    expect(document.querySelector("p.is-editor-empty")?.getAttribute("data-placeholder")).toBe(
      "Write a note",
    );
    expect(document.querySelectorAll("style")).toHaveLength(0);
  });
});
