import type * as Y from "yjs";
import { DocWriter, textRuns } from "./docWriter";
import { readMention } from "./mention";

const lineBlocks = new Set(["paragraph", "heading", "codeBlock", "blockquote"]);

class TextWriter extends DocWriter {
  element(el: Y.XmlElement): void {
    const name = el.nodeName;
    if (name === "hardBreak") {
      this.out += "\n";
      return;
    }
    if (name === "mention") {
      const m = readMention(el);
      this.out += m.indicator + m.text;
      return;
    }
    this.children(el);
    if (lineBlocks.has(name)) this.out += "\n";
  }

  runs(text: Y.XmlText): void {
    for (const op of textRuns(text)) this.out += op.insert;
  }
}

/**
 * Renders a note's `content` fragment as plain text: each paragraph, heading, code block and
 * quote ends a line, a hard break is a line feed, a tag is "#" and its text; one final line
 * feed is dropped.
 */
export function docToPlaintext(fragment: Y.XmlFragment): string {
  const writer = new TextWriter();
  writer.children(fragment);
  const text = writer.out;
  return text.endsWith("\n") ? text.slice(0, -1) : text;
}
