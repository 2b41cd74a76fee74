import { describe, expect, it } from "vitest";
import * as Y from "yjs";
import { maxDocumentDepth } from "./depthLimit";
import { docToHtml, docToJson, docToPlaintext, htmlToDoc, jsonToDoc } from "./index";
import { corpus } from "./testCorpus";
import { documentDepth, dumpDoc, makeDoc, makeUpdate, withNumberLevels, type Tree } from "./testSupport";

const isEmptyParagraph = (s: Tree) => "el" in s && s.el === "paragraph" && !s.children?.length;
const dumpOf = (content: Tree[]) => {
  const doc = makeDoc(content);
  const text = dumpDoc(doc);
  doc.destroy();
  return text;
};

function convert(html: string | null | undefined): string {
  const doc = htmlToDoc(html);
  try {
    return dumpDoc(doc);
  } finally {
    doc.destroy();
  }
}

const lnk = (href: string) => `link=${JSON.stringify({ href })}`;

describe("htmlToDoc", () => {
  it.each([
    ["", ""],
    ["  \n\t ", ""],
    [null, ""],
    ["<p></p>", "paragraph"],
    ["<br>", "paragraph"],
    ["<p>a<br>b</p>", 'paragraph[T("a") hardBreak T("b")]'],
    ["<p><b>a</b>b</p>", 'paragraph[T("a":bold "b")]'],
    ["<p>a</p>\n<p>b</p>", 'paragraph[T("a")] paragraph[T("b")]'],
    ["<p>a<span>\n</span>b</p>", 'paragraph[T("a") hardBreak T("b")]'],
    ["<p>a<b>\n</b>b</p>", 'paragraph[T("a" "\\n":bold "b")]'],
    [
      "<ul><li><p>x</p><ul><li><p>y</p></li></ul></li></ul>",
      'bulletList[listItem[paragraph[T("x")] bulletList[listItem[paragraph[T("y")]]]]]',
    ],
    ["<ol><li>a</li>junk<li></li></ol>", 'orderedList[listItem[paragraph[T("a")]] listItem[paragraph]]'],
    ["<pre><code>\n\nx\n</code></pre>", 'codeBlock[T("x")]'],
    ["<pre><code>a<b>b</b>\n  c</code></pre>", 'codeBlock[T("ab\\n  c")]'],
    ["<pre></pre>", "codeBlock"],
    ["<codeblock><p>a</p><p></p><p>&lt;b&gt;</p></codeblock>", 'codeBlock[T("a\\n\\n<b>")]'],
    ["<codeblock><p></p></codeblock>", "codeBlock"],
    ["<codeblock>\nx\n<br>y</codeblock>", 'codeBlock[T("x\\n\\ny")]'],
    ["<div><p>a</p><p>b</p></div>", 'paragraph[T("a")] paragraph[T("b")]'],
    ["<div>a</div>", 'paragraph[T("a")]'],
    ["<img src=x><!-- c --><!doctype html>", ""],
    ["<h3>t</h3>", 'heading{"level":3}[T("t")]'],
    ["<h1></h1>", 'heading{"level":1}'],
    ["<a>x</a>", 'paragraph[T("x")]'],
    ['<a href="https://e.com">x</a>', `paragraph[T("x":${lnk("https://e.com")})]`],
    ["<blockquote></blockquote>", "blockquote[paragraph]"],
    ["<blockquote>q <i>r</i></blockquote>", 'blockquote[paragraph[T("q " "r":italic)]]'],
    ["<blockquote><p>q</p><p>r</p></blockquote>", 'blockquote[paragraph[T("q")] paragraph[T("r")]]'],
    ["<hr>", "horizontalRule"],
    ["top text", 'paragraph[T("top text")]'],
    ["  spaced  <p>x</p>", 'paragraph[T("  spaced  ")] paragraph[T("x")]'],
    ["<strong>b</strong>", 'paragraph[T("b":bold)]'],
    ["<P CLASS=x>A &amp; B &lt;3 &quot;</P>", 'paragraph[T("A & B <3 \\"")]'],
    ["<p>unclosed <b>bold", 'paragraph[T("unclosed " "bold":bold)]'],
    ["<script>alert(1)</script>", 'paragraph[T("alert(1)")]'],
    [
      '<p><em><s><u><code><a href="h">x</a></code></u></s></em></p>',
      `paragraph[T("x":code,italic,${lnk("h")},strike,underline)]`,
    ],
    ['<p><b>a</b><a href="h">b</a>c</p>', `paragraph[T("a":bold "b":${lnk("h")} "c")]`],
    [
      '<p>#<mention text="Work" indicator="#" tag="work">Work</mention> x</p>',
      'paragraph[T("#") mention{"text":"Work","indicator":"#","tag":"work"} T(" x")]',
    ],
    [
      '<mention text="A" indicator="#" tag="a"></mention>',
      'paragraph[mention{"text":"A","indicator":"#","tag":"a"}]',
    ],
    ["<div><h2>a</h2>b</div>", 'heading{"level":2}[T("a")] paragraph[T("b")]'],
    ["<p>a<p>b</p>", 'paragraph[T("a")] paragraph[T("b")]'],
    ["<p><div>in</div></p>", 'paragraph paragraph[T("in")] paragraph'],
  ])("%j", (html, expected) => {
    expect(convert(html)).toBe(expected);
  });

  it.each([
    ['<mention indicator="#" tag="a">x</mention>', "malformed mention element: missing text attribute"],
    [
      '<p><mention text="A" indicator="#" tag="">A</mention></p>',
      "malformed mention element: missing tag attribute",
    ],
    ['<p><mention text="A" indicator="@" tag="a">A</mention></p>', "unexpected mention indicator: @"],
    ['<ul><li><mention text="A" tag="a">A</mention></li></ul>', "unexpected mention indicator: undefined"],
  ])("refuses %j", (html, message) => {
    expect(() => htmlToDoc(html)).toThrow(message);
  });
});

describe("htmlToDoc of deep markup", () => {
  const nest = (open: string, close: string, inner: string, levels: number) =>
    open.repeat(levels) + inner + close.repeat(levels);
  // A converter that recursed per level overflowed the stack at about 1,600 levels. (The parser
  // itself spends time quadratic in the depth, so this stays at 10^4.)
  const deep = 10_000;
  it.each<[string, string, number]>([
    ["lists with text at every level", nest("<ul><li>x", "</li></ul>", "", deep), deep],
    ["lists without closing tags", "<ul><li>x".repeat(deep), deep],
    ["ordered lists with items in items", nest("<ol><li><p>x</p>", "</li></ol>", "", deep), deep],
    ["wrappers", nest("<div>", "</div>", "x", deep), 1],
    ["quotes", nest("<blockquote>", "</blockquote>", "x", deep), 1],
    ["marks", nest("<b><i>", "</i></b>", "x", deep), 1],
    ["marks around blocks", nest("<b><p>x", "</p></b>", "", deep), deep],
    ["lists at the limit", nest("<ul><li>x", "</li></ul>", "", maxDocumentDepth / 2), maxDocumentDepth / 2],
    ["items cut off inside a list", `<div>${nest("<ul><li>x", "</li></ul>", "", deep)}</div>`, deep],
    ["quotes at the limit", nest("<blockquote>", "</blockquote>", "x", maxDocumentDepth - 2), 1],
  ])("%s keep every character within the depth limit", (_name, html, xs) => {
    const doc = htmlToDoc(html);
    try {
      expect(documentDepth(doc)).toBeLessThanOrEqual(maxDocumentDepth);
      expect(docToPlaintext(doc.getXmlFragment("content")).replace(/[^x]/g, "")).toBe("x".repeat(xs));
      // The document exports and imports again.
      const update = Y.encodeStateAsUpdate(doc);
      expect(() => jsonToDoc(docToJson(update))).not.toThrow();
    } finally {
      doc.destroy();
    }
  });

  it("keeps structure down to the limit and flattens only below it", () => {
    const quotes = (n: number) => convert(nest("<blockquote>", "</blockquote>", "x", n));
    const kept = maxDocumentDepth - 2;
    expect(quotes(kept)).toBe("blockquote[".repeat(kept) + 'paragraph[T("x")]' + "]".repeat(kept));
    expect(quotes(kept + 1)).toBe("blockquote[".repeat(kept) + 'paragraph[T("x")]' + "]".repeat(kept));
    for (const pairs of [kept / 2, kept / 2 + 1]) {
      const lists = convert(nest("<ul><li>", "</li></ul>", "x", pairs));
      expect(lists.match(/bulletList/g)).toHaveLength(kept / 2);
      expect(lists).toContain('listItem[paragraph[T("x")]]');
    }
  });
});

describe("htmlToDoc of docToHtml", () => {
  const render = (update: Uint8Array) => {
    const doc = new Y.Doc();
    Y.applyUpdate(doc, update);
    const html = docToHtml(doc.getXmlFragment("content"));
    doc.destroy();
    return html;
  };

  it.each(corpus)("keeps the content of $name", ({ content }) => {
    // Trailing empty paragraphs are dropped and other empty ones come back holding a hard break;
    // heading levels come back as the numbers the editor stores.
    const survivable = content.filter((_, i) => i < content.length - 1 || !isEmptyParagraph(content[i]!));
    const html = render(makeUpdate(content));
    const back = htmlToDoc(html);
    try {
      expect(docToHtml(back.getXmlFragment("content"))).toBe(html);
      expect(dumpDoc(back)).toBe(
        withNumberLevels(dumpOf(survivable)).replaceAll(
          "listItem[paragraph]",
          "listItem[paragraph[hardBreak]]",
        ),
      );
    } finally {
      back.destroy();
    }
  });
});
