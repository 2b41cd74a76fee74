// Headless note editors for the tests under happy-dom: an editor on a fresh document's fragment,
// key presses and typing as the view receives them. Not part of the product.
import { Editor, type JSONContent } from "@tiptap/core";
import { afterEach } from "vitest";
import * as Y from "yjs";
import { noteEditorExtensions } from "./noteExtensions";

export interface TestEditor {
  editor: Editor;
  doc: Y.Doc;
  fragment: Y.XmlFragment;
}

export function editorTestSetup(): { open: (doc?: Y.Doc) => TestEditor } {
  const made: { editor: Editor; doc: Y.Doc }[] = [];
  afterEach(() => {
    for (const { editor, doc } of made.splice(0)) {
      editor.destroy();
      doc.destroy();
    }
  });
  return {
    open(doc = new Y.Doc()) {
      const fragment = doc.getXmlFragment("content");
      const element = document.createElement("div");
      document.body.append(element);
      const editor = new Editor({
        element,
        extensions: noteEditorExtensions({ fragment }),
        injectCSS: false,
      });
      made.push({ editor, doc });
      return { editor, doc, fragment };
    },
  };
}

/** A key press such as "Mod-b" or "Shift-Enter" ("Mod" is Ctrl here), sent to the editable element. */
export function pressKey(editor: Editor, combo: string): boolean {
  const parts = combo.split("-");
  const key = parts.pop()!;
  const mods = new Set(parts);
  const event = new KeyboardEvent("keydown", {
    key,
    code: /^\d$/.test(key) ? `Digit${key}` : undefined,
    ctrlKey: mods.has("Mod") || mods.has("Ctrl"),
    shiftKey: mods.has("Shift"),
    altKey: mods.has("Alt"),
    bubbles: true,
    cancelable: true,
  });
  editor.view.dom.dispatchEvent(event);
  return event.defaultPrevented;
}

/** Types text one character at a time, through the input rules as a user's typing goes. */
export function typeText(editor: Editor, text: string): void {
  for (const ch of text) {
    const { view } = editor;
    const { from, to } = view.state.selection;
    const insert = () => view.state.tr.insertText(ch, from, to);
    const handled = view.someProp("handleTextInput", (f) => f(view, from, to, ch, insert));
    if (!handled) view.dispatch(insert());
  }
}

/** Node types, texts and marks (links by their href), heading levels and tags of an editor's content. */
export function contentShape(node: JSONContent): unknown {
  const marks = (node.marks ?? [])
    .map((m) => (m.type === "link" ? `link:${String(m.attrs?.href)}` : m.type))
    .sort();
  if (node.type === "text") return { text: node.text, marks };
  const out: Record<string, unknown> = { type: node.type };
  if (node.type === "heading") out.level = Number(node.attrs?.level);
  if (node.type === "mention") out.attrs = node.attrs;
  if (node.content?.length) out.content = node.content.map(contentShape);
  return out;
}
