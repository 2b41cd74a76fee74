import type { RunMarks } from "./marks";

/** The readable, library-independent form of a note document, as the export archive stores it. */
export interface DocumentJson {
  content: DocumentJsonElement[];
  meta?: Record<string, DocumentJsonMetaValue>;
}

export type DocumentJsonMetaValue = string | number | boolean | null;

export interface DocumentJsonElement {
  type: string;
  attrs?: Record<string, unknown>;
  content?: DocumentJsonNode[];
}

export interface DocumentJsonText {
  type: "text";
  text: string;
  marks?: DocumentJsonMarks;
}

export type DocumentJsonNode = DocumentJsonElement | DocumentJsonText;

/** A text node's marks, its members in the order bold, italic, code, strike, underline, link. */
export type DocumentJsonMarks = RunMarks;

export const textBlockNames = new Set(["paragraph", "heading", "codeBlock", "blockquote"]);
export const containerNames = new Set(["bulletList", "orderedList", "listItem"]);
export const leafNames = new Set(["hardBreak", "horizontalRule", "mention"]);

export function isSupportedName(name: string): boolean {
  return textBlockNames.has(name) || containerNames.has(name) || leafNames.has(name);
}

/** Kind names in the error texts: lists, records and byte strings are all "object". */
function kindOf(value: unknown): string {
  return typeof value;
}

/** Text, a number, a boolean or null: the values metadata and element attributes may hold. */
export function isScalar(value: unknown): value is DocumentJsonMetaValue {
  return (
    value === null || typeof value === "string" || typeof value === "number" || typeof value === "boolean"
  );
}

/** Checks that a metadata value is one the JSON form can carry. */
export function checkMetaValue(key: string, value: unknown): DocumentJsonMetaValue {
  if (isScalar(value)) return value;
  throw new Error(`Unsupported meta value at key "${key}": ${kindOf(value)}`);
}
