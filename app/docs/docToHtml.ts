import type * as Y from "yjs";
import { DocWriter, textRuns } from "./docWriter";
import { escapeAttr, escapeText } from "./escape";
import { readHeadingLevel } from "./headingLevel";
import { readRunMarks } from "./marks";
import { readMention } from "./mention";
import { isSafeHref } from "./safeHref";

const wrappers: Record<string, readonly [string, string]> = {
  paragraph: ["<p>", "</p>"],
  bulletList: ["<ul>", "</ul>"],
  orderedList: ["<ol>", "</ol>"],
  listItem: ["<li>", "</li>"],
  codeBlock: ["<pre><code>", "</code></pre>"],
  blockquote: ["<blockquote>", "</blockquote>"],
  hardBreak: ["<br>", ""],
  horizontalRule: ["<hr>", ""],
};

const childless = new Set(["br", "hr", "img", "horizontalRule"]);

const emptyParagraph = "<p></p>";

class HtmlWriter extends DocWriter {
  element(el: Y.XmlElement): void {
    const name = el.nodeName;
    if (name === "mention") {
      const m = readMention(el);
      this.out +=
        `<mention text="${escapeAttr(m.text)}" indicator="${escapeAttr(m.indicator)}" ` +
        `tag="${escapeAttr(m.tag)}">${escapeText(m.text)}</mention>`;
      return;
    }
    let wrapper = wrappers[name];
    if (name === "heading") {
      const n = readHeadingLevel(el.getAttribute("level"));
      wrapper = [`<h${n}>`, `</h${n}>`];
    }
    if (wrapper) this.out += wrapper[0];
    if (childless.has(name)) return;
    this.children(el);
    if (wrapper) this.out += wrapper[1];
  }

  runs(text: Y.XmlText): void {
    for (const op of textRuns(text)) {
      const marks = readRunMarks(op.attributes);
      let s = escapeText(op.insert);
      if (marks.code) s = `<code>${s}</code>`;
      if (marks.bold) s = `<strong>${s}</strong>`;
      if (marks.italic) s = `<em>${s}</em>`;
      if (marks.strike) s = `<s>${s}</s>`;
      if (marks.underline) s = `<u>${s}</u>`;
      if (marks.link && isSafeHref(marks.link.href)) {
        s = `<a href="${escapeAttr(marks.link.href)}" target="_blank" rel="noopener noreferrer nofollow">${s}</a>`;
      }
      this.out += s;
    }
  }
}

/**
 * Renders a note's `content` fragment as the HTML that note cards show. Empty paragraphs at
 * the very end are dropped; every other empty paragraph gets a `br` so that it keeps its height.
 */
export function docToHtml(fragment: Y.XmlFragment): string {
  const writer = new HtmlWriter();
  writer.children(fragment);
  let html = writer.out;
  let end = html.length;
  while (end >= emptyParagraph.length && html.startsWith(emptyParagraph, end - emptyParagraph.length)) {
    end -= emptyParagraph.length;
  }
  if (end < html.length) html = html.slice(0, end);
  return html.replaceAll(emptyParagraph, "<p><br></p>");
}
