import * as Y from "yjs";
import {
  checkMetaValue,
  isSupportedName,
  type DocumentJson,
  type DocumentJsonElement,
  type DocumentJsonMetaValue,
  type DocumentJsonNode,
} from "./documentJson";
import { textRuns } from "./docWriter";
import { readHeadingLevel } from "./headingLevel";
import { readRunMarks } from "./marks";
import { readMention } from "./mention";
import { withLoadedDoc, type DocUpdate } from "./ydoc";

function textNodes(text: Y.XmlText, out: DocumentJsonNode[]): void {
  for (const op of textRuns(text)) {
    // A fresh object whose members stand in the fixed order bold, italic, code, strike, underline, link.
    const marks = readRunMarks(op.attributes);
    const node: DocumentJsonNode = { type: "text", text: op.insert };
    if (Object.keys(marks).length > 0) node.marks = marks;
    out.push(node);
  }
}

function elementNode(el: Y.XmlElement): DocumentJsonElement {
  const name = el.nodeName;
  if (!isSupportedName(name)) throw new Error(`Unsupported node: ${name}`);
  if (name === "mention") {
    const { text, indicator, tag } = readMention(el);
    return { type: "mention", attrs: { text, indicator, tag } };
  }
  if (name === "hardBreak" || name === "horizontalRule") return { type: name };
  const node: DocumentJsonElement = { type: name };
  // The JSON form, as export archives hold it, writes the level as a text; jsonToDoc reads it back.
  if (name === "heading") node.attrs = { level: String(readHeadingLevel(el.getAttribute("level"))) };
  const content: DocumentJsonNode[] = [];
  for (const child of el.toArray()) {
    if (child instanceof Y.XmlText) textNodes(child, content);
    else if (child instanceof Y.XmlElement) content.push(elementNode(child));
  }
  if (content.length > 0) node.content = content;
  return node;
}

/**
 * Writes a note document as DocumentJson. Strict: an element of an unknown name, a malformed
 * tag or a metadata value JSON cannot carry makes it throw.
 */
export function docToJson(update: DocUpdate): DocumentJson {
  return withLoadedDoc(update, (doc) => {
    const content: DocumentJsonElement[] = [];
    for (const child of doc.getXmlFragment("content").toArray()) {
      if (child instanceof Y.XmlElement) content.push(elementNode(child));
    }
    const json: DocumentJson = { content };
    const metaMap = doc.getMap<unknown>("meta");
    if (metaMap.size > 0) {
      const entries: [string, DocumentJsonMetaValue][] = [];
      for (const [key, value] of metaMap.entries()) {
        entries.push([key, checkMetaValue(key, value instanceof Y.AbstractType ? value.toJSON() : value)]);
      }
      // fromEntries keeps every key an own member, "__proto__" included.
      json.meta = Object.fromEntries(entries);
    }
    return json;
  });
}
