// @vitest-environment happy-dom
import { describe, expect, it } from "vitest";
import * as Y from "yjs";
import { docToHtml, htmlToDoc } from "../../docs/index";
import { dump, makeDoc, p, tag, txt } from "../../docs/testSupport";
import { contentShape, editorTestSetup, pressKey, typeText } from "./editorTestSupport";

const { open } = editorTestSetup();

// Every node and mark of a note, as the editor parses them (each link's text is its target).
const everyFormat =
  "<h1>Title</h1><h2>Plan <strong>now</strong></h2>" +
  "<p>a <em>b</em> <s>c</s> <u>d</u> <code>e</code> " +
  '<a href="https://e.test/x?a=1&amp;b=2">https://e.test/x?a=1&amp;b=2</a> ' +
  '<a href="mailto:ann@e.test">mailto:ann@e.test</a> <a href="ftp://e.test/f">ftp://e.test/f</a><br>next ' +
  '<mention text="Work" indicator="#" tag="work">Work</mention> <strong><em>both</em></strong></p>' +
  '<ul><li><p>one</p><ol start="3"><li><p>two</p></li></ol></li></ul>' +
  "<blockquote><p>quote</p></blockquote>" +
  "<pre><code>x &lt; 1\n  y</code></pre><hr><p>last</p>";

const link = (href: string) =>
  `link=${JSON.stringify({ href, target: "_blank", rel: "noopener noreferrer nofollow" })}`;

describe("documents the editor writes", () => {
  it("store exactly the element names, attributes and mark values other devices read", () => {
    const { editor, fragment } = open();
    editor.commands.setContent(everyFormat);
    expect(dump(fragment)).toBe(
      'heading{"level":1}[T("Title")] heading{"level":2}[T("Plan " "now":bold={})] ' +
        'paragraph[T("a " "b":italic={} " " "c":strike={} " " "d":underline={} " " "e":code={} " " ' +
        `"https://e.test/x?a=1&b=2":${link("https://e.test/x?a=1&b=2")} " " ` +
        `"mailto:ann@e.test":${link("mailto:ann@e.test")} " " "ftp://e.test/f":${link("ftp://e.test/f")}) ` +
        'hardBreak T("next ") mention{"text":"Work","indicator":"#","tag":"work"} T(" " "both":bold={},italic={})] ' +
        'bulletList[listItem[paragraph[T("one")] orderedList{"start":3}[listItem[paragraph[T("two")]]]]] ' +
        'blockquote[paragraph[T("quote")]] codeBlock[T("x < 1\\n  y")] horizontalRule paragraph[T("last")]',
    );
  });

  it("render through the converters, with links only for web, mail and phone", () => {
    const { editor, fragment } = open();
    editor.commands.setContent(everyFormat);
    const a = (href: string) =>
      `<a href="${href}" target="_blank" rel="noopener noreferrer nofollow">${href}</a>`;
    expect(docToHtml(fragment)).toBe(
      "<h1>Title</h1><h2>Plan <strong>now</strong></h2>" +
        `<p>a <em>b</em> <s>c</s> <u>d</u> <code>e</code> ${a("https://e.test/x?a=1&amp;b=2")} ` +
        `${a("mailto:ann@e.test")} ftp://e.test/f<br>next ` +
        '<mention text="Work" indicator="#" tag="work">Work</mention> <em><strong>both</strong></em></p>' +
        "<ul><li><p>one</p><ol><li><p>two</p></li></ol></li></ul>" +
        "<blockquote><p>quote</p></blockquote>" +
        "<pre><code>x &lt; 1\n  y</code></pre><hr><p>last</p>",
    );
  });

  it("give HTML that the import loads back with the same text and marks", () => {
    const { editor } = open();
    editor.commands.setContent(everyFormat);
    const imported = htmlToDoc(editor.getHTML());
    const { editor: loaded } = open(imported);
    expect(contentShape(loaded.getJSON())).toEqual(contentShape(editor.getJSON()));
    expect(loaded.getText()).toBe(editor.getText());
  });

  it("load a stored tag and draw it as the chip", () => {
    const { editor } = open(makeDoc([p(txt("see "), tag("Work"))]));
    const chip = editor.view.dom.querySelector('mention[indicator="#"]');
    expect(chip?.getAttribute("tag")).toBe("work");
    expect(chip?.textContent).toBe("Work");
    expect(editor.getText()).toBe("see #Work");
  });

  it("lose a tag whole to one Backspace right after it", () => {
    const { editor, fragment } = open(makeDoc([p(txt("see "), tag("Work"), txt(" x"))]));
    editor.commands.setTextSelection(6);
    pressKey(editor, "Backspace");
    expect(dump(fragment)).toBe('paragraph[T("see  x")]');
  });
});

/** A dump without the empty paragraph the editor keeps at the end of a document. */
const withoutTrailingParagraph = (dumped: string) => dumped.replace(/ paragraph(\[T\(\)\])?$/, "");

describe("keys", () => {
  const cases: { name: string; setup?: string; all?: true; keys: string[]; text?: string; want: string }[] = [
    {
      name: "Shift-Enter breaks the line",
      setup: "<p>ab</p>",
      keys: ["Shift-Enter"],
      want: 'paragraph[T("ab") hardBreak]',
    },
    {
      name: "Mod-Enter inserts no break",
      setup: "<p>ab</p>",
      keys: ["Mod-Enter"],
      want: 'paragraph[T("ab")]',
    },
    {
      name: "Mod-Enter leaves a code block",
      setup: "<pre><code>ab</code></pre>",
      keys: ["Mod-Enter"],
      text: "c",
      want: 'codeBlock[T("ab")] paragraph[T("c")]',
    },
    { name: "Mod-b", setup: "<p></p>", keys: ["Mod-b"], text: "a", want: 'paragraph[T("a":bold={})]' },
    {
      name: "Mod-Shift-s",
      setup: "<p></p>",
      keys: ["Mod-Shift-s"],
      text: "a",
      want: 'paragraph[T("a":strike={})]',
    },
    {
      name: "Mod-e makes inline code, which drops the other marks",
      setup: "<p><strong><em>ab</em></strong></p>",
      all: true,
      keys: ["Mod-e"],
      want: 'paragraph[T("ab":code={})]',
    },
    { name: "Mod-Alt-2", setup: "<p>a</p>", keys: ["Mod-Alt-2"], want: 'heading{"level":2}[T("a")]' },
    {
      name: "Mod-Shift-7",
      setup: "<p>a</p>",
      keys: ["Mod-Shift-7"],
      want: 'orderedList{"start":1}[listItem[paragraph[T("a")]]]',
    },
  ];
  it.each(cases)("$name", ({ setup, all, keys, text, want }) => {
    const { editor, fragment } = open();
    if (setup) editor.commands.setContent(setup);
    editor.commands.focus(all ? "all" : "end");
    for (const key of keys) pressKey(editor, key);
    if (text) typeText(editor, text);
    expect(withoutTrailingParagraph(dump(fragment))).toBe(want);
  });

  const rules: [typed: string, want: string][] = [
    ["**a** ", 'paragraph[T("a":bold={} " ")]'],
    ["## a", 'heading{"level":2}[T("a")]'],
    ["> a", 'blockquote[paragraph[T("a")]]'],
    ["``` a", 'codeBlock[T("a")]'],
    ["---", "horizontalRule"],
  ];
  it.each(rules)("the input rule of %j", (typed, want) => {
    const { editor, fragment } = open();
    editor.commands.focus("start");
    typeText(editor, typed);
    expect(withoutTrailingParagraph(dump(fragment))).toBe(want);
  });

  it("Mod-z undoes a local edit and keeps a change from another document made in between", () => {
    const { editor, doc, fragment } = open(makeDoc([p("base")]));
    editor.commands.focus("end");
    typeText(editor, " local");
    const other = new Y.Doc();
    Y.applyUpdate(other, Y.encodeStateAsUpdate(doc));
    other.getXmlFragment("content").insert(1, [paragraphOf("remote")]);
    Y.applyUpdate(doc, Y.encodeStateAsUpdate(other, Y.encodeStateVector(doc)));
    other.destroy();
    pressKey(editor, "Mod-z");
    expect(dump(fragment)).toBe('paragraph[T("base")] paragraph[T("remote")]');
    pressKey(editor, "Shift-Mod-z");
    expect(dump(fragment)).toBe('paragraph[T("base local")] paragraph[T("remote")]');
  });
});

function paragraphOf(text: string): Y.XmlElement {
  const el = new Y.XmlElement("paragraph");
  el.insert(0, [new Y.XmlText(text)]);
  return el;
}
