// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import * as Y from "yjs";
import { contentShape, editorTestSetup } from "../notes/editor/editorTestSupport";
import { computeNoteProjectionFromUpdate, htmlToDoc } from "./index";

// The note editor's own extension list, on documents the test makes.
const { open } = editorTestSetup();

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
    const { editor, doc } = open();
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

describe("documents made by htmlToDoc", () => {
  it("load into the editor with the same text and marks", () => {
    const { editor: bound } = open(htmlToDoc(composerHtml));
    const { editor: plain } = open();
    plain.commands.setContent(composerHtml);

    expect(contentShape(bound.getJSON())).toEqual(contentShape(plain.getJSON()));
    expect(bound.getText()).toBe(plain.getText());
  });
});
