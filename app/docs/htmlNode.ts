import { parseDocument } from "htmlparser2";
import { isTag, isText, type ChildNode } from "domhandler";
import { maxDocumentDepth } from "./depthLimit";

/** A text node of the simplified parse tree; character references are already decoded. */
export interface HtmlText {
  tag: null;
  text: string;
}

/** An element of the simplified parse tree; tag and attribute names are in lower case. */
export interface HtmlElement {
  tag: string;
  attrs: Record<string, string>;
  children: HtmlNode[];
}

export type HtmlNode = HtmlText | HtmlElement;

// An element keeps its structure down to this depth; below it only its text is kept. Leaves room
// for the paragraph a list item's text goes into and the item a list's loose text is wrapped in.
const maxHtmlDepth = maxDocumentDepth - 2;

/** The text below a node, `br` as a line feed, walked with an explicit stack. */
function textBelow(root: ChildNode): string {
  const parts: string[] = [];
  const pending: ChildNode[] = [root];
  while (pending.length > 0) {
    const node = pending.pop()!;
    if (isText(node)) parts.push(node.data);
    else if (isTag(node)) {
      if (node.name === "br") parts.push("\n");
      for (let i = node.children.length - 1; i >= 0; i--) pending.push(node.children[i]!);
    }
  }
  return parts.join("");
}

function isList(tag: string | undefined): boolean {
  return tag === "ul" || tag === "ol";
}

/** The simplified tree, built with an explicit stack so that deep markup cannot exhaust the call stack. */
function simplify(top: ChildNode[]): HtmlNode[] {
  const out: HtmlNode[] = [];
  const open: { nodes: ChildNode[]; next: number; into: HtmlNode[]; depth: number; tag?: string }[] = [
    { nodes: top, next: 0, into: out, depth: 1 },
  ];
  while (open.length > 0) {
    const frame = open[open.length - 1]!;
    const node = frame.nodes[frame.next++];
    if (node === undefined) {
      open.pop();
    } else if (isText(node)) {
      if (node.data !== "") frame.into.push({ tag: null, text: node.data });
    } else if (isTag(node) && frame.depth > maxHtmlDepth) {
      const text = textBelow(node);
      if (text === "") continue;
      const flat: HtmlText = { tag: null, text };
      // A list shows only its items: loose text there would be dropped.
      frame.into.push(isList(frame.tag) ? { tag: "li", attrs: {}, children: [flat] } : flat);
    } else if (isTag(node)) {
      const element: HtmlElement = { tag: node.name, attrs: { ...node.attribs }, children: [] };
      frame.into.push(element);
      open.push({
        nodes: node.children,
        next: 0,
        into: element.children,
        depth: frame.depth + 1,
        tag: node.name,
      });
    }
    // Comments, directives and CDATA sections carry nothing a note can show.
  }
  return out;
}

/**
 * Parses HTML as a fragment, forgiving malformed markup: the input's own top-level nodes come
 * back, with no html, head or body added; elements HTML does not define keep their attributes
 * and children. Structure nested deeper than a note document may be is flattened into its text.
 */
export function parseHtmlFragment(html: string): HtmlNode[] {
  const dom = parseDocument(html, {
    decodeEntities: true,
    lowerCaseTags: true,
    lowerCaseAttributeNames: true,
  });
  return simplify(dom.children);
}
