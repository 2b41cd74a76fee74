import { escapeText } from "./escape";
import { markdownInlineToHtml } from "./markdownInline";

const headingLine = /^(#{1,6}) ([\s\S]+)$/u;
const orderedItem = /^\d+\. /u;

function isFence(line: string): boolean {
  return line.startsWith("```");
}

function isBullet(line: string): boolean {
  return line.startsWith("- ") || line.startsWith("* ");
}

/**
 * Converts the notes' small markdown dialect to HTML of the shapes the HTML import reads:
 * fenced code, headings, quotes, bullet and numbered lists, and one paragraph per line (lines
 * are never joined). Never fails.
 */
export function markdownToHtml(markdown: string): string {
  const lines = markdown.replace(/\r\n?/g, "\n").split("\n");
  let out = "";
  let i = 0;
  // Collects the run of lines from `i` that satisfy `test`, each converted by `item`.
  const group = (test: (line: string) => boolean, item: (line: string) => string): string => {
    let s = "";
    while (i < lines.length && test(lines[i] as string)) s += item(lines[i++] as string);
    return s;
  };

  while (i < lines.length) {
    const line = lines[i] as string;
    if (isFence(line)) {
      i++;
      const code: string[] = [];
      while (i < lines.length && !isFence(lines[i] as string)) code.push(lines[i++] as string);
      if (i < lines.length) i++;
      const body = code.length === 0 ? "<p></p>" : code.map((l) => `<p>${escapeText(l)}</p>`).join("");
      out += `<codeblock>${body}</codeblock>`;
      continue;
    }
    if (line.trim() === "") {
      i++;
      continue;
    }
    const heading = headingLine.exec(line);
    if (heading) {
      const tag = (heading[1] as string).length === 1 ? "h1" : "h2";
      out += `<${tag}>${markdownInlineToHtml(heading[2] as string)}</${tag}>`;
      i++;
      continue;
    }
    if (line.startsWith("> ")) {
      out += `<blockquote>${group(
        (l) => l.startsWith("> "),
        (l) => `<p>${markdownInlineToHtml(l.slice(2))}</p>`,
      )}</blockquote>`;
      continue;
    }
    if (isBullet(line)) {
      out += `<ul>${group(isBullet, (l) => `<li>${markdownInlineToHtml(l.slice(2))}</li>`)}</ul>`;
      continue;
    }
    if (orderedItem.test(line)) {
      out += `<ol>${group(
        (l) => orderedItem.test(l),
        (l) => `<li>${markdownInlineToHtml(l.replace(orderedItem, ""))}</li>`,
      )}</ol>`;
      continue;
    }
    // Every other line is a paragraph of its own.
    out += `<p>${markdownInlineToHtml(line)}</p>`;
    i++;
  }
  return out;
}
