import type { HtmlElement, HtmlNode } from "./htmlNode";
import type { RunMarks, SimpleMarkName } from "./marks";
import type { MentionAttrs } from "./mention";

export const blockTags = new Set([
  "p",
  "blockquote",
  "codeblock",
  "pre",
  "ul",
  "ol",
  "li",
  "h1",
  "h2",
  "h3",
  "h4",
  "h5",
  "h6",
]);

const markTags = new Map<string, SimpleMarkName>([
  ["b", "bold"],
  ["strong", "bold"],
  ["i", "italic"],
  ["em", "italic"],
  ["s", "strike"],
  ["code", "code"],
  ["u", "underline"],
]);

export function isInlineTag(tag: string): boolean {
  return markTags.has(tag) || tag === "a" || tag === "mention";
}

/**
 * Whether a list of nodes holds inline content only. Elements that are neither block nor
 * inline tags (`div`, `span`, `img` ...) pass without a look at their children.
 */
export function isInlineOnly(nodes: readonly HtmlNode[]): boolean {
  for (const node of nodes) {
    if (node.tag === null) continue;
    if (blockTags.has(node.tag)) return false;
    if (isInlineTag(node.tag) && !isInlineOnly(node.children)) return false;
  }
  return true;
}

/** One run of inline content: text with the marks in force, or a tag (with empty text). */
export interface InlineRun {
  text: string;
  marks: RunMarks;
  mention?: MentionAttrs;
}

function isNonEmptyText(value: string | undefined): value is string {
  return value !== undefined && value !== "";
}

function readMentionElement(el: HtmlElement): MentionAttrs {
  const { text, tag, indicator } = el.attrs;
  if (!isNonEmptyText(text)) throw new Error("malformed mention element: missing text attribute");
  if (!isNonEmptyText(tag)) throw new Error("malformed mention element: missing tag attribute");
  if (indicator !== "#") throw new Error(`unexpected mention indicator: ${String(indicator)}`);
  return { text, indicator, tag };
}

/** Flattens inline content into runs, each carrying the marks of the elements around it. */
export function flattenInline(
  nodes: readonly HtmlNode[],
  inherited: RunMarks = {},
  out: InlineRun[] = [],
): InlineRun[] {
  for (const node of nodes) {
    if (node.tag === null) {
      out.push({ text: node.text, marks: { ...inherited } });
    } else if (node.tag === "br") {
      // A line break is a hard break, never a formatted line feed.
      out.push({ text: "\n", marks: {} });
    } else if (node.tag === "mention") {
      out.push({ text: "", marks: {}, mention: readMentionElement(node) });
    } else if (node.tag === "a" && isNonEmptyText(node.attrs.href)) {
      flattenInline(node.children, { ...inherited, link: { href: node.attrs.href } }, out);
    } else {
      const mark = markTags.get(node.tag);
      flattenInline(node.children, mark ? { ...inherited, [mark]: true } : inherited, out);
    }
  }
  return out;
}
