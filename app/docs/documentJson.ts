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

/** A JSON object: a value that is neither null nor a list. */
export type JsonObject = Record<string, unknown>;

export function isJsonObject(value: unknown): value is JsonObject {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Text, a number, a boolean or null: the values metadata and element attributes may hold. */
export function isScalar(value: unknown): value is DocumentJsonMetaValue {
  return (
    value === null || typeof value === "string" || typeof value === "number" || typeof value === "boolean"
  );
}

/**
 * The value when it is a scalar, else an error whose text `fault` makes from the value's kind (in
 * the error texts lists, records and byte strings are all "object").
 */
function requireScalar(value: unknown, fault: (kind: string) => string): DocumentJsonMetaValue {
  if (isScalar(value)) return value;
  throw new Error(fault(typeof value));
}

/** Checks that a metadata value is one the JSON form can carry. */
export function checkMetaValue(key: string, value: unknown): DocumentJsonMetaValue {
  return requireScalar(value, (kind) => `Unsupported meta value at key "${key}": ${kind}`);
}

/** Checks that an element's attribute is of a schema's kind; another would be stored as a nested value. */
export function checkAttribute(type: string, key: string, value: unknown): DocumentJsonMetaValue {
  return requireScalar(
    value,
    (kind) =>
      `Document JSON attribute "${key}" of <${type}> must be text, a number, a boolean or null: got ${kind}`,
  );
}
