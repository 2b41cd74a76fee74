import type * as Y from "yjs";

export interface MentionAttrs {
  text: string;
  indicator: "#";
  tag: string;
}

function isNonEmptyText(value: unknown): value is string {
  return typeof value === "string" && value.length > 0;
}

/** An attribute value as error texts show it; a record or list only by its kind. */
export function describeAttribute(value: unknown): string {
  return typeof value === "object" && value !== null ? typeof value : String(value);
}

/** Reads and validates the three attributes of a stored `mention` element (a tag). */
export function readMention(element: Y.XmlElement): MentionAttrs {
  const text: unknown = element.getAttribute("text");
  if (!isNonEmptyText(text)) throw new Error("malformed mention node: missing text attribute");
  const tag: unknown = element.getAttribute("tag");
  if (!isNonEmptyText(tag)) throw new Error("malformed mention node: missing tag attribute");
  const indicator: unknown = element.getAttribute("indicator");
  if (indicator !== "#") throw new Error(`unexpected mention indicator: ${describeAttribute(indicator)}`);
  return { text, indicator, tag };
}

/** Writes the three attributes of a `mention` element. */
export function writeMention(element: Y.XmlElement, mention: MentionAttrs): void {
  element.setAttribute("text", mention.text);
  element.setAttribute("indicator", mention.indicator);
  element.setAttribute("tag", mention.tag);
}
