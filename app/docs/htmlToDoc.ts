import * as Y from "yjs";
import { writeHeadingLevel } from "./headingLevel";
import { codeBlockText } from "./htmlCodeText";
import { flattenInline, isInlineOnly, isInlineTag } from "./htmlInline";
import { parseHtmlFragment, type HtmlElement, type HtmlNode } from "./htmlNode";
import { markAttributes, type RunMarks } from "./marks";
import { writeMention } from "./mention";
import { createAppender } from "./xmlAppend";

type Parent = Y.XmlFragment | Y.XmlElement;

const headingTags = new Set(["h1", "h2", "h3", "h4", "h5", "h6"]);

function isBlank(text: string): boolean {
  return text.trim() === "";
}

// One conversion at a time runs on the single script thread; its appender is set per call.
let append = createAppender();

function appendText(parent: Parent, runs: readonly { text: string; marks: RunMarks }[]): void {
  const text = append(parent, new Y.XmlText());
  // Every run names all its marks: an insert without them would inherit the previous run's.
  text.applyDelta(runs.map((run) => ({ insert: run.text, attributes: markAttributes(run.marks) })));
}

/** Fills a paragraph or heading that is already in the document from inline nodes. */
function fillTextBlock(block: Y.XmlElement, nodes: readonly HtmlNode[]): void {
  let group: { text: string; marks: RunMarks }[] = [];
  const close = (): void => {
    if (group.length > 0) appendText(block, group);
    group = [];
  };
  for (const run of flattenInline(nodes)) {
    if (run.mention) {
      close();
      writeMention(append(block, new Y.XmlElement("mention")), run.mention);
    } else if (run.text === "\n" && Object.keys(run.marks).length === 0) {
      close();
      append(block, new Y.XmlElement("hardBreak"));
    } else {
      group.push(run);
    }
  }
  close();
}

function appendParagraph(parent: Parent, nodes: readonly HtmlNode[]): void {
  fillTextBlock(append(parent, new Y.XmlElement("paragraph")), nodes);
}

/** Blocks whose children may be inline (one paragraph) or blocks (converted in place). */
function fillBlockContainer(container: Y.XmlElement, children: readonly HtmlNode[]): void {
  if (isInlineOnly(children)) appendParagraph(container, children);
  else convertBlocks(container, children);
}

function convertList(parent: Parent, el: HtmlElement): void {
  const list = append(parent, new Y.XmlElement(el.tag === "ul" ? "bulletList" : "orderedList"));
  for (const child of el.children) {
    if (child.tag !== "li") continue;
    fillBlockContainer(append(list, new Y.XmlElement("listItem")), child.children);
  }
}

function convertElement(parent: Parent, el: HtmlElement): void {
  const tag = el.tag;
  if (tag === "br") {
    append(parent, new Y.XmlElement("paragraph"));
  } else if (tag === "hr") {
    append(parent, new Y.XmlElement("horizontalRule"));
  } else if (headingTags.has(tag)) {
    const heading = append(parent, new Y.XmlElement("heading"));
    writeHeadingLevel(heading, tag.slice(1));
    fillTextBlock(heading, el.children);
  } else if (tag === "pre" || tag === "codeblock") {
    const block = append(parent, new Y.XmlElement("codeBlock"));
    const code = codeBlockText(el);
    if (code !== "") appendText(block, [{ text: code, marks: {} }]);
  } else if (tag === "ul" || tag === "ol") {
    convertList(parent, el);
  } else if (tag === "blockquote") {
    fillBlockContainer(append(parent, new Y.XmlElement("blockquote")), el.children);
  } else if (tag === "p") {
    appendParagraph(parent, el.children);
  } else if (isInlineTag(tag)) {
    // The element itself goes in, so that its own mark or link applies.
    appendParagraph(parent, [el]);
  } else if (el.children.length > 0) {
    // Wrappers such as div leave no trace of their own.
    if (isInlineOnly(el.children)) appendParagraph(parent, el.children);
    else convertBlocks(parent, el.children);
  }
}

function convertBlocks(parent: Parent, nodes: readonly HtmlNode[]): void {
  for (const node of nodes) {
    if (node.tag !== null) convertElement(parent, node);
    else if (!isBlank(node.text))
      appendText(append(parent, new Y.XmlElement("paragraph")), [{ text: node.text, marks: {} }]);
  }
}

/**
 * Builds a new note document from HTML such as the editor's own serialisation. The caller
 * encodes the returned document and destroys it. A malformed tag element throws, and then no
 * document is returned.
 */
export function htmlToDoc(html: string | null | undefined): Y.Doc {
  const doc = new Y.Doc();
  const content = doc.getXmlFragment("content");
  if (html == null || isBlank(html)) return doc;
  try {
    append = createAppender();
    doc.transact(() => convertBlocks(content, parseHtmlFragment(html)));
  } catch (err) {
    doc.destroy();
    throw err;
  }
  return doc;
}
