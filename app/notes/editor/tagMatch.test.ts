import { getSchema } from "@tiptap/core";
import type { Node } from "@tiptap/pm/model";
import { describe, expect, it } from "vitest";
import * as Y from "yjs";
import { noteEditorExtensions } from "./noteExtensions";
import { findTagMatch } from "./tagMatch";

const schema = getSchema(noteEditorExtensions({ fragment: new Y.Doc().getXmlFragment("content") }));
const text = (t: string, bold = false) => schema.text(t, bold ? [schema.marks.bold!.create()] : []);
const paragraph = (...inline: Node[]) => schema.node("paragraph", null, inline);
const codeBlock = (t: string) => schema.node("codeBlock", null, [schema.text(t)]);

/** The query found with the caret at the end of the document's first block. */
function queryAtEnd(block: Node): string | null {
  const doc = schema.node("doc", null, [block]);
  return findTagMatch({ $position: doc.resolve(block.nodeSize - 1) })?.query ?? null;
}

describe("findTagMatch", () => {
  it.each([
    ["#wo", paragraph(text("#wo")), "wo"],
    ["the last of several runs", paragraph(text("a #b #c")), "c"],
    ["a # inside a word", paragraph(text("x#y")), null],
    ["spaces in the query", paragraph(text("#two words")), "two words"],
    ["the bare #", paragraph(text("#")), ""],
    ["a # after text", paragraph(text("note #wo")), "wo"],
    ["a # inside the run's text", paragraph(text("see #c#d")), "c#d"],
    ["a code block", codeBlock("#wo"), null],
    ["a # on the far side of a mark boundary", paragraph(text("#wo", true), text("rd")), null],
    ["a # within the text before the caret", paragraph(text("bold", true), text(" #wo")), "wo"],
    ["no text before the caret", paragraph(), null],
  ])("%s", (_, block, want) => {
    expect(queryAtEnd(block)).toBe(want);
  });

  it("covers the run from its # to the caret", () => {
    const doc = schema.node("doc", null, [paragraph(text("a #b c"))]);
    expect(findTagMatch({ $position: doc.resolve(7) })).toEqual({
      range: { from: 3, to: 7 },
      query: "b c",
      text: "#b c",
    });
  });
});
