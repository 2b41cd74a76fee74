import { escapeAttr, escapeText } from "./escape";

const escapable = new Set(["\\", "*", "_", "`", "~", "#"]);
const wordChar = /^[\p{L}\p{N}]$/u;
const whitespace = /^\s$/u;
const trailingPunctuation = new Set([".", ",", ";", ":", "!", "?"]);
// Marks written between doubled delimiters ("**bold**", "__bold__", "~~strike~~") and their tags.
const doubledMarks = new Map([
  ["*", "b"],
  ["_", "b"],
  ["~", "s"],
]);

function isWord(c: string | undefined): boolean {
  return c !== undefined && wordChar.test(c);
}

function isSpace(c: string | undefined): boolean {
  return c !== undefined && whitespace.test(c);
}

// Every scan below looks at a bounded window or stops at the nearest candidate, and a search that
// found nothing is not repeated: one line is read in time linear in its length.

/** The hashtag starting at `from`: a letter or digit, then letters, digits, "_" and "-". */
function tagAt(chars: readonly string[], from: number): string {
  if (!isWord(chars[from])) return "";
  let end = from + 1;
  while (end < chars.length && (isWord(chars[end]) || chars[end] === "_" || chars[end] === "-")) end++;
  return chars.slice(from, end).join("");
}

function startsWith(chars: readonly string[], from: number, prefix: string): boolean {
  for (let k = 0; k < prefix.length; k++) if (chars[from + k] !== prefix[k]) return false;
  return true;
}

function endsLink(c: string | undefined): boolean {
  return c === undefined || c === "<" || isSpace(c);
}

/** The bare web link starting at `from`, without trailing punctuation, or "". */
function linkAt(chars: readonly string[], from: number): string {
  const scheme = startsWith(chars, from, "https://") ? 8 : startsWith(chars, from, "http://") ? 7 : 0;
  if (scheme === 0 || endsLink(chars[from + scheme])) return "";
  let end = from + scheme;
  while (!endsLink(chars[end])) end++;
  while (end > from && trailingPunctuation.has(chars[end - 1]!)) end--;
  return chars.slice(from, end).join("");
}

/** Index of the first occurrence of `seq` in `chars` at or after `from`, or -1. */
function find(chars: readonly string[], seq: string, from: number): number {
  for (let i = from; i + seq.length <= chars.length; i++) {
    if (seq.length === 1 ? chars[i] === seq : chars[i] === seq[0] && chars[i + 1] === seq[1]) return i;
  }
  return -1;
}

/**
 * Converts one line of the notes' small markdown dialect to HTML: backslash escapes, hashtags,
 * inline code, bold, italic, strike-through and bare web links. Never fails.
 */
export function markdownInlineToHtml(text: string): string {
  // Code points, so that letters outside the basic plane count as word characters.
  const chars = Array.from(text);
  let out = "";
  let buf = "";
  const flush = (): void => {
    out += escapeText(buf);
    buf = "";
  };
  const slice = (from: number, to: number): string => chars.slice(from, to).join("");

  // Per delimiter, the position from which a search for its closing partner already came back empty.
  const noneFrom = new Map<string, number>();
  const search = (key: string, from: number, scan: () => number): number => {
    if (from >= (noneFrom.get(key) ?? Infinity)) return -1;
    const found = scan();
    if (found === -1) noneFrom.set(key, from);
    return found;
  };

  let i = 0;
  while (i < chars.length) {
    const c = chars[i] as string;
    const before = chars[i - 1];
    const next = chars[i + 1];
    const afterWord = isWord(before);

    if (c === "\\" && next !== undefined && escapable.has(next)) {
      buf += next;
      i += 2;
      continue;
    }

    if (c === "#" && (i === 0 || isSpace(before))) {
      const tag = tagAt(chars, i + 1);
      if (tag !== "") {
        flush();
        out +=
          `<mention text="${escapeAttr(tag)}" indicator="#" tag="${escapeAttr(tag.toLowerCase())}">` +
          `${escapeText(tag)}</mention>`;
        i += 1 + Array.from(tag).length;
        continue;
      }
    }

    if (c === "`" && !afterWord) {
      const end = search("`", i + 1, () => find(chars, "`", i + 1));
      if (end > i + 1 && !isWord(chars[end + 1])) {
        flush();
        out += `<code>${escapeText(slice(i + 1, end))}</code>`;
        i = end + 1;
        continue;
      }
    }

    const pairTag = doubledMarks.get(c);
    if (pairTag !== undefined && next === c && !afterWord) {
      const end = search(c + c, i + 2, () => find(chars, c + c, i + 2));
      if (end > i + 2 && !isWord(chars[end + 2])) {
        flush();
        out += `<${pairTag}>${markdownInlineToHtml(slice(i + 2, end))}</${pairTag}>`;
        i = end + 2;
        continue;
      }
    }

    if ((c === "*" || c === "_") && !afterWord && next !== undefined && next !== " " && next !== c) {
      const end = search(c, i + 1, () => {
        for (let k = i + 1; k < chars.length; k++) {
          if (chars[k] !== c) continue;
          const prev = chars[k - 1];
          const after = chars[k + 1];
          if (prev !== " " && prev !== c && after !== c && !isWord(after)) return k;
        }
        return -1;
      });
      if (end !== -1) {
        flush();
        out += `<i>${markdownInlineToHtml(slice(i + 1, end))}</i>`;
        i = end + 1;
        continue;
      }
    }

    if (c === "h" && (i === 0 || isSpace(before))) {
      const link = linkAt(chars, i);
      if (link !== "") {
        flush();
        out += `<a href="${escapeAttr(link)}" target="_blank" rel="noopener noreferrer nofollow">${escapeText(link)}</a>`;
        i += Array.from(link).length;
        continue;
      }
    }

    buf += c;
    i++;
  }
  flush();
  return out;
}
