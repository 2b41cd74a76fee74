// The trigram index finds a phrase only when it holds at least three characters, so short
// words are joined to their neighbours into phrases long enough to match.

const minPhraseLength = 3;

/** Characters, not UTF-16 units: an emoji is one character to the trigram tokenizer. */
function characterCount(text: string): number {
  let n = 0;
  for (const _ of text) n++;
  return n;
}

/** The phrases a search text is cut into; empty when there is nothing to search. */
export function searchPhrases(text: string): string[] {
  const words = text
    .replace(/["\\]/g, " ")
    .trim()
    .split(/\s+/)
    .filter((w) => w.length > 0);
  const closed: string[] = [];
  let open = "";
  for (const word of words) {
    open = open ? `${open} ${word}` : word;
    if (characterCount(open.replace(/\s/g, "")) >= minPhraseLength) {
      closed.push(open);
      open = "";
    }
  }
  if (closed.length === 0) return [];
  if (open) closed[closed.length - 1] += ` ${open}`;
  return closed;
}

/** The MATCH expression: every phrase quoted, joined with AND; null when nothing to search. */
export function searchMatchExpression(text: string): string | null {
  const phrases = searchPhrases(text);
  if (phrases.length === 0) return null;
  return phrases.map((p) => `"${p}"`).join(" AND ");
}
