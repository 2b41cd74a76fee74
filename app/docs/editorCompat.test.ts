// @vitest-environment happy-dom
import { Editor, type JSONContent } from "@tiptap/core";
import { afterEach, describe, expect, it } from "vitest";
import * as Y from "yjs";
import { noteEditorExtensions } from "../notes/noteExtensions";
import { computeNoteProjectionFromUpdate, htmlToDoc } from "./index";

const editors: Editor[] = [];
const docs: Y.Doc[] = [];
afterEach(() => {
  for (const e of editors.splice(0)) e.destroy();
  for (const d of docs.splice(0)) d.destroy();
});

/** The note editor on a fragment, or on a document of its own. */
function editorOn(fragment: Y.XmlFragment | null): Editor {
  let target = fragment;
  if (!target) {
    const own = new Y.Doc();
    docs.push(own);
    target = own.getXmlFragment("content");
  }
  const editor = new Editor({
    element: document.createElement("div"),
    extensions: noteEditorExtensions({ fragment: target }),
    injectCSS: false,
  });
  editors.push(editor);
  return editor;
}

// What the composer's editor holds: every node and mark the notes have.
const composerHtml =
  "<h2>Plan <strong>now</strong></h2>" +
  '<p>a <em>b</em> <s>c</s> <u>d</u> <code>e</code> <a href="https://e.com/x?a=1&amp;b=2">https://e.com/x?a=1&amp;b=2</a><br>next ' +
  '<mention text="Work" indicator="#" tag="work">Work</mention> <strong><em>both</em></strong></p>' +
  "<ul><li><p>one</p><ol><li><p>two</p></li></ol></li></ul>" +
  "<blockquote><p>quote</p></blockquote>" +
  "<pre><code>x &lt; 1\n  y</code></pre>" +
  "<hr>" +
  "<p></p><p>last</p>";

describe("documents written by the editor", () => {
  it("project to the same text, HTML and tags", () => {
    const doc = new Y.Doc();
    docs.push(doc);
    const editor = editorOn(doc.getXmlFragment("content"));
    editor.commands.setContent(composerHtml);
    const projection = computeNoteProjectionFromUpdate(Y.encodeStateAsUpdate(doc));
    const a =
      '<a href="https://e.com/x?a=1&amp;b=2" target="_blank" rel="noopener noreferrer nofollow">https://e.com/x?a=1&amp;b=2</a>';
    expect(projection.html).toBe(
      "<h2>Plan <strong>now</strong></h2>" +
        `<p>a <em>b</em> <s>c</s> <u>d</u> <code>e</code> ${a}<br>next ` +
        '<mention text="Work" indicator="#" tag="work">Work</mention> <em><strong>both</strong></em></p>' +
        "<ul><li><p>one</p><ol><li><p>two</p></li></ol></li></ul>" +
        "<blockquote><p>quote</p></blockquote>" +
        "<pre><code>x &lt; 1\n  y</code></pre>" +
        "<hr>" +
        "<p><br></p><p>last</p>",
    );
    expect(projection.plaintext).toBe(
      "Plan now\na b c d e https://e.com/x?a=1&b=2\nnext #Work both\none\ntwo\nquote\n\nx < 1\n  y\n\nlast",
    );
    expect([...projection.tags]).toEqual(["work"]);
  });
});

/** Node types, texts and marks (links by their href) of an editor's content. */
function shape(node: JSONContent): unknown {
  const marks = (node.marks ?? [])
    .map((m) => (m.type === "link" ? `link:${String(m.attrs?.href)}` : m.type))
    .sort();
  if (node.type === "text") return { text: node.text, marks };
  const out: Record<string, unknown> = { type: node.type };
  if (node.type === "heading") out.level = Number(node.attrs?.level);
  if (node.type === "mention") out.attrs = node.attrs;
  if (node.content?.length) out.content = node.content.map(shape);
  return out;
}

describe("documents made by htmlToDoc", () => {
  it("load into the editor with the same text and marks", () => {
    const made = htmlToDoc(composerHtml);
    docs.push(made);
    const doc = new Y.Doc();
    docs.push(doc);
    Y.applyUpdate(doc, Y.encodeStateAsUpdate(made));
    const bound = editorOn(doc.getXmlFragment("content"));

    const plain = editorOn(null);
    plain.commands.setContent(composerHtml);

    expect(shape(bound.getJSON())).toEqual(shape(plain.getJSON()));
    expect(bound.getText()).toBe(plain.getText());
  });
});
