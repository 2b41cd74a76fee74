// Splits a text template at its "<tag>" … "</tag>" pairs first and fills in the values only
// afterwards, piece by piece, so nothing a value holds (tags, entities, placeholders) is ever read
// as part of the template.
import { fillPlaceholders } from "../stores/page/translate";
import type { TranslationValues } from "../stores/page/translate";

export interface MarkupSegment {
  /** The tag around this piece, or null for plain text. */
  tag: string | null;
  text: string;
}

const tagPair = /<(\w+)>([\s\S]*?)<\/\1>/g;

/** The template's pieces in order: plain text between the pairs, and each pair's text. */
export function markupSegments(template: string, values: TranslationValues): MarkupSegment[] {
  const segments: MarkupSegment[] = [];
  const push = (tag: string | null, part: string) => {
    if (part !== "") segments.push({ tag, text: fillPlaceholders(part, values) });
  };
  let last = 0;
  for (const match of template.matchAll(tagPair)) {
    push(null, template.slice(last, match.index));
    push(match[1] ?? null, match[2] ?? "");
    last = match.index + match[0].length;
  }
  push(null, template.slice(last));
  return segments;
}
