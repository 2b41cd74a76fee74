import { describe, expect, it } from "vitest";
import { htmlToDoc, markdownInlineToHtml, markdownToHtml } from "./index";
import { dumpDoc } from "./testSupport";

const mention = (t: string, tag = t.toLowerCase()) =>
  `<mention text="${t}" indicator="#" tag="${tag}">${t}</mention>`;
const a = (href: string) =>
  `<a href="${href}" target="_blank" rel="noopener noreferrer nofollow">${href}</a>`;

describe("markdownInlineToHtml", () => {
  it.each([
    ["plain <text> & more", "plain &lt;text&gt; &amp; more"],
    ["#Work", mention("Work")],
    [
      "see #Work-2_x, #ÄÖ and #日本",
      `see ${mention("Work-2_x")}, ${mention("ÄÖ", "äö")} and ${mention("日本")}`,
    ],
    ["a#b", "a#b"],
    ["# x", "# x"],
    ["#-x", "#-x"],
    ["\\#tag", "#tag"],
    ["\\*not\\* \\\\ \\q", "*not* \\ \\q"],
    ["`a<b`", "<code>a&lt;b</code>"],
    ["``", "``"],
    ["x`a`", "x`a`"],
    ["`a`b", "`a`b"],
    ["`**a**`", "<code>**a**</code>"],
    ["**b**", "<b>b</b>"],
    ["__b__", "<b>b</b>"],
    ["**b *i***", "<b>b *i</b>*"],
    ["**a**b", "**a**b"],
    ["****", "****"],
    ["*i*", "<i>i</i>"],
    ["_i_ and *j k*", "<i>i</i> and <i>j k</i>"],
    ["*a*b", "*a*b"],
    ["* a*", "* a*"],
    ["*a *", "*a *"],
    ["snake_case_word", "snake_case_word"],
    ["*#tag*", `<i>${mention("tag")}</i>`],
    ["~~s~~", "<s>s</s>"],
    ["~~~~", "~~~~"],
    [
      'https://e.com/a?b=1&c="2".',
      `<a href="https://e.com/a?b=1&amp;c=&quot;2&quot;" target="_blank" rel="noopener noreferrer nofollow">https://e.com/a?b=1&amp;c="2"</a>.`,
    ],
    ["go http://x.io!? now", `go ${a("http://x.io")}!? now`],
    ["http://x<b", `${a("http://x")}&lt;b`],
    ["xhttp://x", "xhttp://x"],
    ["http:// x", "http:// x"],
    ["ftp://x", "ftp://x"],
  ])("%j", (input, expected) => {
    expect(markdownInlineToHtml(input)).toBe(expected);
  });
});

describe("markdownInlineToHtml of hostile lines", () => {
  // 2 * 10^5 characters each: a parser that re-read the rest of the line per candidate took minutes.
  const n = 100_000;
  it.each<[string, string, string]>([
    ["hashes after blanks", " #".repeat(n), " #".repeat(n)],
    ["tags after blanks", " #a".repeat(n), ` ${mention("a")}`.repeat(n)],
    ["link candidates", " h".repeat(n), " h".repeat(n)],
    ["unclosed italics", " *a".repeat(n), " *a".repeat(n)],
    ["unclosed italics with underscores", " _a".repeat(n), " _a".repeat(n)],
    ["unclosed code", " `a".repeat(n), " `a".repeat(n)],
    ["unclosed bold", " **a".repeat(n), " **a".repeat(n)],
    ["unclosed strike", " ~~a".repeat(n), " ~~a".repeat(n)],
    ["a link ending in punctuation", "http://a" + ".".repeat(2 * n), a("http://a") + ".".repeat(2 * n)],
    ["a long link", "http://a" + "/b".repeat(n), a("http://a" + "/b".repeat(n))],
  ])("%s", (_name, input, expected) => {
    expect(markdownInlineToHtml(input)).toBe(expected);
  });

  it("still nests every kind of mark once", () => {
    expect(markdownInlineToHtml("**__~~*_`c`_*~~__**")).toBe(
      "<b><b><s><i><i><code>c</code></i></i></s></b></b>",
    );
  });
});

describe("markdownToHtml", () => {
  it.each([
    ["#Work", `<p>${mention("Work")}</p>`],
    ["# Work", "<h1>Work</h1>"],
    ["### Work", "<h2>Work</h2>"],
    ["###### six", "<h2>six</h2>"],
    ["####### x", "<p>####### x</p>"],
    ["# ", "<p># </p>"],
    ["line one\nline two", "<p>line one</p><p>line two</p>"],
    ["a\r\n\r\n  \rb", "<p>a</p><p>b</p>"],
    ["> q *i*\n> r\nafter", "<blockquote><p>q <i>i</i></p><p>r</p></blockquote><p>after</p>"],
    ["- a\n* b\n\n- c", "<ul><li>a</li><li>b</li></ul><ul><li>c</li></ul>"],
    ["1. a\n22. b\n3) c", "<ol><li>a</li><li>b</li></ol><p>3) c</p>"],
    ["-a", "<p>-a</p>"],
    [
      "```js\nx < 1\n\n**y**\n```\nafter",
      "<codeblock><p>x &lt; 1</p><p></p><p>**y**</p></codeblock><p>after</p>",
    ],
    ["```\n```", "<codeblock><p></p></codeblock>"],
    ["```\nopen\n# h", "<codeblock><p>open</p><p># h</p></codeblock>"],
    ["text\n# h\n- l", "<p>text</p><h1>h</h1><ul><li>l</li></ul>"],
  ])("%j", (input, expected) => {
    expect(markdownToHtml(input)).toBe(expected);
  });

  it("yields HTML that the import turns into the intended blocks", () => {
    const md =
      "# Guide #Start\n```\ncode\n\nmore\n```\n```\n```\n- one **b**\n1. two\n> quote\nsee https://e.com.";
    const doc = htmlToDoc(markdownToHtml(md));
    const start = 'mention{"text":"Start","indicator":"#","tag":"start"}';
    const link = `link=${JSON.stringify({ href: "https://e.com" })}`;
    expect(dumpDoc(doc)).toBe(
      `heading{"level":1}[T("Guide ") ${start}] codeBlock[T("code\\n\\nmore")] codeBlock ` +
        'bulletList[listItem[paragraph[T("one " "b":bold)]]] orderedList[listItem[paragraph[T("two")]]] ' +
        `blockquote[paragraph[T("quote")]] paragraph[T("see " "https://e.com":${link} ".")]`,
    );
    doc.destroy();
  });
});
