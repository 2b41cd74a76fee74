import { parseDocument } from "htmlparser2";
import { isTag, isText, type ChildNode } from "domhandler";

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

function simplify(nodes: ChildNode[]): HtmlNode[] {
  const out: HtmlNode[] = [];
  for (const node of nodes) {
    if (isText(node)) {
      if (node.data !== "") out.push({ tag: null, text: node.data });
    } else if (isTag(node)) {
      out.push({ tag: node.name, attrs: { ...node.attribs }, children: simplify(node.children) });
    }
    // Comments, directives and CDATA sections carry nothing a note can show.
  }
  return out;
}

/**
 * Parses HTML as a fragment, forgiving malformed markup: the input's own top-level nodes come
 * back, with no html, head or body added; elements HTML does not define keep their attributes
 * and children.
 */
export function parseHtmlFragment(html: string): HtmlNode[] {
  const dom = parseDocument(html, {
    decodeEntities: true,
    lowerCaseTags: true,
    lowerCaseAttributeNames: true,
  });
  return simplify(dom.children);
}
