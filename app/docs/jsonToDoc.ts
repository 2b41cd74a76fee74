import * as Y from "yjs";
import { maxDocumentDepth } from "./depthLimit";
import {
  checkAttribute,
  checkMetaValue,
  containerNames,
  isJsonObject,
  isSupportedName,
  textBlockNames,
  type DocumentJson,
  type JsonObject,
} from "./documentJson";
import { writeHeadingLevel } from "./headingLevel";
import { describeAttribute, writeMention } from "./mention";
import { markAttributes, markNames, type RunMarks, type SimpleMarkName } from "./marks";
import { createAppender } from "./xmlAppend";
import { createUpdate, type DocUpdate } from "./ydoc";

type Parent = Y.XmlFragment | Y.XmlElement;

// One conversion at a time runs on the single script thread; its appender is set per call.
let append = createAppender();

/** An element node: an object with a text `type` other than "text". */
function isElementNode(value: unknown): value is JsonObject & { type: string } {
  return isJsonObject(value) && typeof value.type === "string" && value.type !== "text";
}

function isTextNode(value: unknown): value is JsonObject & { type: "text"; text: string } {
  return isJsonObject(value) && value.type === "text" && typeof value.text === "string";
}

function contentOf(node: JsonObject): unknown[] | null {
  if (node.content === undefined || node.content === null) return [];
  return Array.isArray(node.content) ? node.content : null;
}

function readMarks(marks: unknown): RunMarks {
  const out: RunMarks = {};
  if (!isJsonObject(marks)) return out;
  for (const [name, value] of Object.entries(marks)) {
    if (!(markNames as readonly string[]).includes(name)) throw new Error(`Unknown mark: ${name}`);
    if (name === "link") {
      if (!isJsonObject(value) || typeof value.href !== "string")
        throw new Error("link mark must have a string href");
      out.link = { href: value.href };
    } else {
      if (value !== true) throw new Error(`Mark ${name} must be true`);
      out[name as SimpleMarkName] = true;
    }
  }
  return out;
}

function buildMention(parent: Parent, node: JsonObject): void {
  const attrs = isJsonObject(node.attrs) ? node.attrs : {};
  const { text, indicator, tag } = attrs;
  if (typeof text !== "string" || text === "") throw new Error("mention missing text attribute");
  if (indicator !== "#")
    throw new Error(
      `mention indicator must be "#": got ${indicator == null ? "" : describeAttribute(indicator)}`,
    );
  if (typeof tag !== "string" || tag === "") throw new Error("mention missing tag attribute");
  writeMention(append(parent, new Y.XmlElement("mention")), { text, indicator, tag });
}

function buildTextBlock(block: Y.XmlElement, node: JsonObject, depth: number): void {
  const items = contentOf(node);
  if (items === null) throw new Error("Invalid node inside text block");
  // Check the items first, then build: runs of adjacent text nodes become one XML text.
  const parts: ({ text: string; marks: RunMarks } | { element: JsonObject & { type: string } })[] = [];
  for (const item of items) {
    if (isTextNode(item)) {
      if (item.text === "") continue;
      parts.push({ text: item.text, marks: readMarks(item.marks) });
    } else if (isElementNode(item)) {
      if (!isSupportedName(item.type)) throw new Error(`Unsupported tag <${item.type}> inside text block`);
      parts.push({ element: item });
    } else {
      throw new Error("Invalid node inside text block");
    }
  }
  let run: { insert: string; attributes: Record<string, unknown> }[] = [];
  const closeRun = (): void => {
    if (run.length === 0) return;
    append(block, new Y.XmlText()).applyDelta(run);
    run = [];
  };
  for (const part of parts) {
    if ("element" in part) {
      closeRun();
      buildElement(block, part.element, depth + 1);
    } else {
      run.push({ insert: part.text, attributes: markAttributes(part.marks) });
    }
  }
  closeRun();
}

/** Builds an element at `depth` (a top-level element is at 1); the call depth follows it, bounded. */
function buildElement(parent: Parent, node: JsonObject & { type: string }, depth: number): void {
  const type = node.type;
  if (depth > maxDocumentDepth)
    throw new Error(`Document JSON nested deeper than ${maxDocumentDepth} levels`);
  if (type === "mention") {
    buildMention(parent, node);
    return;
  }
  const el = append(parent, new Y.XmlElement(type));
  if (isJsonObject(node.attrs)) {
    for (const [key, value] of Object.entries(node.attrs)) {
      const checked = checkAttribute(type, key, value);
      if (type === "heading" && key === "level") writeHeadingLevel(el, checked);
      else el.setAttribute(key, checked as never);
    }
  }
  if (type === "hardBreak" || type === "horizontalRule") return;
  if (containerNames.has(type)) {
    const items = contentOf(node);
    for (const item of items ?? [null]) {
      if (!isElementNode(item) || !isSupportedName(item.type)) {
        throw new Error(`Container <${type}> may only contain block elements`);
      }
      buildElement(el, item, depth + 1);
    }
  } else if (textBlockNames.has(type)) {
    buildTextBlock(el, node, depth);
  }
}

/**
 * Builds a new note document from DocumentJson and returns its whole state. Strict: the first
 * node, mark or metadata value it does not know makes it throw, and nothing is returned.
 */
export function jsonToDoc(json: DocumentJson): DocUpdate {
  const input: unknown = json;
  append = createAppender();
  return createUpdate((doc) => {
    const content = isJsonObject(input) ? input.content : undefined;
    if (!Array.isArray(content)) throw new Error("Document JSON must be an array of block nodes");
    const fragment = doc.getXmlFragment("content");
    for (const item of content) {
      if (!isElementNode(item)) throw new Error("Top-level document nodes must be element nodes");
      if (!isSupportedName(item.type)) throw new Error(`Unsupported block type at top level: ${item.type}`);
      buildElement(fragment, item, 1);
    }
    const meta = (input as JsonObject).meta;
    if (meta !== undefined && meta !== null) {
      if (!isJsonObject(meta)) throw new Error("Document JSON meta must be an object");
      const map = doc.getMap<unknown>("meta");
      for (const [key, value] of Object.entries(meta)) map.set(key, checkMetaValue(key, value));
    }
  });
}
