import type { HtmlElement, HtmlNode } from "./htmlNode";

/** The text of nodes: text as is, `br` as a line feed, any element by its children's text. */
function textOf(nodes: readonly HtmlNode[]): string {
  let s = "";
  for (const node of nodes) {
    if (node.tag === null) s += node.text;
    else if (node.tag === "br") s += "\n";
    else s += textOf(node.children);
  }
  return s;
}

function trimLineFeeds(s: string): string {
  let start = 0;
  let end = s.length;
  while (start < end && s[start] === "\n") start++;
  while (end > start && s[end - 1] === "\n") end--;
  return s.slice(start, end);
}

/**
 * The text of a code block given as `pre` or `codeblock`. A `codeblock` of paragraphs (what the
 * markdown converter writes for fenced code) gives one line per paragraph.
 */
export function codeBlockText(el: HtmlElement): string {
  const byLines = el.tag === "codeblock" && el.children.some((c) => c.tag === "p" || c.tag === "br");
  if (!byLines) return trimLineFeeds(textOf(el.children));
  const lines: string[] = [];
  for (const child of el.children) {
    if (child.tag === "p") {
      const t = textOf(child.children);
      lines.push(t === "\n" ? "" : t);
    } else if (child.tag === "br") {
      lines.push("");
    } else if (child.tag === null) {
      let t = child.text;
      if (t.startsWith("\n")) t = t.slice(1);
      if (t.endsWith("\n")) t = t.slice(0, -1);
      if (t !== "") lines.push(t);
    } else {
      lines.push(textOf(child.children));
    }
  }
  return lines.join("\n");
}
