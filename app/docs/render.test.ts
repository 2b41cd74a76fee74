import { describe, expect, it } from "vitest";
import { computeNoteProjectionFromUpdate, docToHtml, docToPlaintext } from "./index";
import { isSafeHref } from "./safeHref";
import { el, makeUpdate, p, tag, txt, withFragment, type Tree } from "./testSupport";

const render = (content: Tree[]) =>
  withFragment(content, (f) => ({ html: docToHtml(f), text: docToPlaintext(f) }));

const link = (href: unknown) => ({ link: { href } });

describe("docToHtml and docToPlaintext", () => {
  it.each<[string, Tree[], string, string]>([
    ["an empty fragment", [], "", ""],
    ["a trailing empty paragraph", [p("a"), p()], "<p>a</p>", "a\n"],
    ["several trailing empty paragraphs", [p("a"), p(), p()], "<p>a</p>", "a\n\n"],
    ["an empty paragraph before text", [p(), p("b")], "<p><br></p><p>b</p>", "\nb"],
    [
      "an empty paragraph last in a list",
      [el("bulletList", {}, el("listItem", {}, p("x")), el("listItem", {}, p()))],
      "<ul><li><p>x</p></li><li><p><br></p></li></ul>",
      "x\n",
    ],
    ["a quote", [el("blockquote", {}, p("q"))], "<blockquote><p>q</p></blockquote>", "q\n"],
    [
      "two list items",
      [el("bulletList", {}, el("listItem", {}, p("x")), el("listItem", {}, p("y")))],
      "<ul><li><p>x</p></li><li><p>y</p></li></ul>",
      "x\ny",
    ],
    [
      "an ordered list with nesting",
      [
        el(
          "orderedList",
          { start: 3 },
          el("listItem", {}, p("x"), el("bulletList", {}, el("listItem", {}, p("y")))),
        ),
      ],
      "<ol><li><p>x</p><ul><li><p>y</p></li></ul></li></ol>",
      "x\ny",
    ],
    [
      "a code block",
      [el("codeBlock", { language: "js" }, txt("a\nb"))],
      "<pre><code>a\nb</code></pre>",
      "a\nb",
    ],
    [
      "a tag",
      [p(tag("Work"))],
      '<p><mention text="Work" indicator="#" tag="work">Work</mention></p>',
      "#Work",
    ],
    [
      "a tag whose text needs escaping",
      [p(tag('a"<b>&', "ab"))],
      '<p><mention text="a&quot;&lt;b&gt;&amp;" indicator="#" tag="ab">a"&lt;b&gt;&amp;</mention></p>',
      '#a"<b>&',
    ],
    ["a hard break", [p(txt("a"), el("hardBreak"), txt("b"))], "<p>a<br>b</p>", "a\nb"],
    ["a horizontal rule", [p("a"), el("horizontalRule"), p("b")], "<p>a</p><hr><p>b</p>", "a\nb"],
    ["text escaping", [p("a<b&c>")], "<p>a&lt;b&amp;c&gt;</p>", "a<b&c>"],
    ["a heading level as a number", [el("heading", { level: 2 }, txt("t"))], "<h2>t</h2>", "t"],
    ["a heading level 9", [el("heading", { level: "9" }, txt("t"))], "<h6>t</h6>", "t"],
    ["a heading level 7 as a number", [el("heading", { level: 7 }, txt("t"))], "<h6>t</h6>", "t"],
    ["a heading level 0", [el("heading", { level: "0" }, txt("t"))], "<h1>t</h1>", "t"],
    ["a heading level x", [el("heading", { level: "x" }, txt("t"))], "<h1>t</h1>", "t"],
    ["a heading level 3rd", [el("heading", { level: "3rd" }, txt("t"))], "<h3>t</h3>", "t"],
    ["a heading without level", [el("heading", {}, txt("t"))], "<h1>t</h1>", "t"],
    ["an unknown element", [el("callout", { x: 1 }, p("in"))], "<p>in</p>", "in"],
    [
      "a run that is bold and italic",
      [p(txt(["x", { bold: true, italic: true }]))],
      "<p><em><strong>x</strong></em></p>",
      "x",
    ],
    [
      "a run with every mark, as the editor stores them",
      [
        p(
          txt(["x", { bold: {}, italic: {}, code: {}, strike: {}, underline: {}, ...link("https://e.com") }]),
        ),
      ],
      '<p><a href="https://e.com" target="_blank" rel="noopener noreferrer nofollow"><u><s><em><strong><code>x</code></strong></em></s></u></a></p>',
      "x",
    ],
    [
      "runs wrapped one by one",
      [p(txt(["a", { bold: true }], "b", ["c", { bold: true }]))],
      "<p><strong>a</strong>b<strong>c</strong></p>",
      "abc",
    ],
    ["a false mark", [p(txt(["a", { bold: false, italic: null }]))], "<p>a</p>", "a"],
    ["a link with an empty href", [p(txt(["l", link("")]))], "<p>l</p>", "l"],
    ["a link without href", [p(txt(["l", { link: {} }]))], "<p>l</p>", "l"],
    [
      "a link whose href holds a double quote",
      [p(txt(["l", link('https://e.com/?q="x"&y')]))],
      '<p><a href="https://e.com/?q=&quot;x&quot;&amp;y" target="_blank" rel="noopener noreferrer nofollow">l</a></p>',
      "l",
    ],
    ["a script link", [p(txt(["l", link("javascript:alert(1)")]))], "<p>l</p>", "l"],
    ["a data link", [p(txt(["l", link("data:text/html,<script>")]))], "<p>l</p>", "l"],
  ])("%s", (_name, content, html, text) => {
    expect(render(content)).toEqual({ html, text });
  });

  it.each([
    ["a tag without text", tag("", "x"), "malformed mention node: missing text attribute"],
    [
      "a tag without tag",
      el("mention", { text: "x", indicator: "#" }),
      "malformed mention node: missing tag attribute",
    ],
    ["a tag with another indicator", tag("x", "x", "@"), "unexpected mention indicator: @"],
    [
      "a tag without indicator",
      el("mention", { text: "x", tag: "x" }),
      "unexpected mention indicator: undefined",
    ],
    [
      "a tag whose text is a number",
      el("mention", { text: 5, indicator: "#", tag: "x" }),
      "malformed mention node: missing text attribute",
    ],
  ])("%s fails both renderings", (_name, mention, message) => {
    withFragment([p(mention)], (f) => {
      expect(() => docToHtml(f)).toThrow(message);
      expect(() => docToPlaintext(f)).toThrow(message);
    });
  });
});

describe("links in rendered HTML", () => {
  it.each([
    ["https://example.com", true],
    ["HTTP://EXAMPLE.COM", true],
    ["mailto:a@b.c", true],
    ["TEL:+358", true],
    ["  https://x", true],
    ["javascript:alert(1)", false],
    ["JavaScript:alert(1)", false],
    [" javascript:x", false],
    ["java\tscript:x", false],
    ["\u0000javascript:x", false],
    ["vbscript:x", false],
    ["data:text/html,x", false],
    ["file:///etc/passwd", false],
    ["/relative/path", false],
    ["https", false],
  ])("%j is clickable: %s", (href, safe) => {
    expect(isSafeHref(href)).toBe(safe);
  });
});

describe("note projection", () => {
  it("projects an empty document", () => {
    expect(computeNoteProjectionFromUpdate(makeUpdate([]))).toEqual({
      plaintext: "",
      html: "",
      isTask: false,
      isDone: false,
      archived: false,
      reminderAt: null,
      importId: null,
      tags: new Set(),
    });
  });

  it("projects content, flags and tags in order of first occurrence", () => {
    const update = makeUpdate(
      [
        el("heading", { level: 1 }, txt("Plan "), tag("Work")),
        el("bulletList", {}, el("listItem", {}, p(tag("Home"), txt(" and "), tag("Work", "work")))),
        el("blockquote", {}, p(tag("Work", "Work"))),
        p(),
      ],
      {
        is_task: true,
        is_done: true,
        archived: "true",
        reminder_at: 7,
        import_id: "i1",
        timestamp: 3,
        m: "0.5.0",
      },
    );
    const projection = computeNoteProjectionFromUpdate(update);
    expect([...projection.tags]).toEqual(["work", "home", "Work"]);
    expect(projection).toMatchObject({
      plaintext: "Plan #Work\n#Home and #Work\n#Work\n\n",
      isTask: true,
      isDone: true,
      archived: false,
      reminderAt: 7,
      importId: "i1",
    });
    expect(projection.html).toBe(
      '<h1>Plan <mention text="Work" indicator="#" tag="work">Work</mention></h1>' +
        '<ul><li><p><mention text="Home" indicator="#" tag="home">Home</mention> and ' +
        '<mention text="Work" indicator="#" tag="work">Work</mention></p></li></ul>' +
        '<blockquote><p><mention text="Work" indicator="#" tag="Work">Work</mention></p></blockquote>',
    );
  });

  it("fails on a malformed tag anywhere in the tree", () => {
    const update = makeUpdate([el("bulletList", {}, el("listItem", {}, p(tag("x", "x", "@"))))]);
    expect(() => computeNoteProjectionFromUpdate(update)).toThrow("unexpected mention indicator: @");
  });
});
