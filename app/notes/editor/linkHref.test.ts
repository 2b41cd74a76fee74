// @vitest-environment happy-dom
import type { Editor } from "@tiptap/core";
import type { Transaction } from "@tiptap/pm/state";
import { describe, expect, it } from "vitest";
import * as Y from "yjs";
import { dump, makeDoc, p, txt } from "../../docs/testSupport";
import { editorTestSetup, typeText } from "./editorTestSupport";

const { open } = editorTestSetup();

const linked = (text: string, href = text) =>
  [text, { link: { href, target: "_blank", rel: "noopener noreferrer nofollow" } }] as [
    string,
    Record<string, unknown>,
  ];

/** The hrefs of the fragment's link runs, in order. */
function hrefs(editor: Editor): string[] {
  const out: string[] = [];
  editor.state.doc.descendants((node) => {
    const mark = node.marks.find((m) => m.type.name === "link");
    if (node.isText && mark) out.push(String(mark.attrs.href));
  });
  return out;
}

/**
 * The document changes the editor goes through while `fn` runs and its follow-ups settle: per
 * dispatch, 1 for the transaction plus the follow-ups appended to it.
 */
async function changesDuring(editor: Editor, fn: () => void): Promise<number[]> {
  const counts: number[] = [];
  const listener = ({
    transaction,
    appendedTransactions,
  }: {
    transaction: Transaction;
    appendedTransactions: Transaction[];
  }) => {
    if (transaction.docChanged) counts.push(1 + appendedTransactions.length);
  };
  editor.on("transaction", listener);
  fn();
  await new Promise((resolve) => setTimeout(resolve, 0));
  editor.off("transaction", listener);
  return counts;
}

describe("the link rule", () => {
  it("turns a typed web address and a space into a link whose href is exactly the address", () => {
    const { editor, fragment } = open();
    editor.commands.focus("start");
    typeText(editor, "see https://a.test ");
    expect(hrefs(editor)).toEqual(["https://a.test"]);
    expect(dump(fragment)).toContain(
      '"https://a.test":link={"href":"https://a.test","target":"_blank","rel":"noopener noreferrer nofollow"}',
    );
  });

  it("moves the href to the link's new trimmed text when the text is edited", () => {
    const { editor } = open(makeDoc([p(txt("go ", linked("https://a.test"), " now"))]));
    editor.commands.setTextSelection(3 + "https://a.test".length + 1);
    typeText(editor, "/b");
    expect(hrefs(editor)).toEqual(["https://a.test/b"]);
    // Spaces inside the run do not reach the href.
    editor.commands.insertContentAt(4, " ");
    expect(hrefs(editor)).toEqual(["https://a.test/b"]);
  });

  it("fixes a link edited on another device in one follow-up transaction, and adds none otherwise", async () => {
    const { editor, doc } = open(makeDoc([p(txt("go ", linked("https://a.test")))]));
    const other = new Y.Doc();
    Y.applyUpdate(other, Y.encodeStateAsUpdate(doc));
    const text = (other.getXmlFragment("content").get(0) as Y.XmlElement).get(0) as Y.XmlText;
    text.insert(17, "/x", {
      link: { href: "https://a.test", target: "_blank", rel: "noopener noreferrer nofollow" },
    });
    const update = Y.encodeStateAsUpdate(other, Y.encodeStateVector(doc));
    other.destroy();

    // The remote change, then the one fix.
    expect(await changesDuring(editor, () => Y.applyUpdate(doc, update))).toEqual([1, 1]);
    expect(hrefs(editor)).toEqual(["https://a.test/x"]);
    // The fix went into the document itself, so other devices get it too.
    expect(dump(doc.getXmlFragment("content"))).toContain('"href":"https://a.test/x"');

    expect(await changesDuring(editor, () => editor.commands.insertContentAt(1, "Let's "))).toEqual([1]);
    expect(await changesDuring(editor, () => editor.commands.setTextSelection(2))).toEqual([]);
  });
});
