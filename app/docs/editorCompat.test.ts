// @vitest-environment happy-dom
import { Editor, type JSONContent } from "@tiptap/core";
import Collaboration from "@tiptap/extension-collaboration";
import Mention from "@tiptap/extension-mention";
import StarterKit from "@tiptap/starter-kit";
import { afterEach, describe, expect, it } from "vitest";
import * as Y from "yjs";
import { computeNoteProjectionFromUpdate, htmlToDoc } from "./index";

// The note editor's tag node: a mention carrying the tag's text, indicator and key.
const TagNode = Mention.extend({
  addAttributes() {
    return {
      text: { default: null, parseHTML: (e: HTMLElement) => e.getAttribute("text") },
      indicator: { default: "#", parseHTML: (e: HTMLElement) => e.getAttribute("indicator") ?? "#" },
      tag: { default: null, parseHTML: (e: HTMLElement) => e.getAttribute("tag") },
    };
  },
  parseHTML() {
    return [{ tag: "mention" }];
  },
  renderHTML({ node }) {
    const { text, indicator, tag } = node.attrs as Record<string, string>;
    return ["mention", { text, indicator, tag }, text];
  },
  renderText({ node }) {
    return `${String(node.attrs.indicator)}${String(node.attrs.text)}`;
  },
});

const editors: Editor[] = [];
const docs: Y.Doc[] = [];
afterEach(() => {
  for (const e of editors.splice(0)) e.destroy();
  for (const d of docs.splice(0)) d.destroy();
});

function editorOn(fragment: Y.XmlFragment | null): Editor {
  const extensions = [StarterKit.configure({ undoRedo: false }), TagNode];
  if (fragment) extensions.push(Collaboration.configure({ fragment }) as never);
  const editor = new Editor({ element: document.createElement("div"), extensions });
  editors.push(editor);
  return editor;
}

// What the composer's editor holds: every node and mark the notes have.
const composerHtml =
  "<h2>Plan <strong>now</strong></h2>" +
  '<p>a <em>b</em> <s>c</s> <u>d</u> <code>e</code> <a href="https://e.com/x?a=1&amp;b=2">link</a><br>next ' +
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
      '<a href="https://e.com/x?a=1&amp;b=2" target="_blank" rel="noopener noreferrer nofollow">link</a>';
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
      "Plan now\na b c d e link\nnext #Work both\none\ntwo\nquote\n\nx < 1\n  y\n\nlast",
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
