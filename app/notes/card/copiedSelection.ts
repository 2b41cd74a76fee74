// What a copy out of a rendered note puts on the clipboard: the text without the whitespace at its
// end, and the markup without the empty paragraphs a selection drags along at its end.

export function trimTrailingWhitespace(text: string): string {
  return text.replace(/\s+$/, "");
}

// One paragraph holding nothing but whitespace, line breaks and non-breaking-space entities.
const emptyParagraph = String.raw`<p(?:\s[^>]*)?>(?:\s|&nbsp;|&#160;|&#xa0;|<br\s*/?>)*</p>`;
const trailingEmptyParagraphs = new RegExp(String.raw`(?:\s*${emptyParagraph})+\s*$`, "i");

export function stripTrailingEmptyParagraphs(html: string): string {
  return html.replace(trailingEmptyParagraphs, "");
}

/** The selection's markup: its ranges' contents serialised in order. */
export function selectionHtml(selection: Selection): string {
  const holder = document.createElement("div");
  for (let i = 0; i < selection.rangeCount; i += 1) holder.append(selection.getRangeAt(i).cloneContents());
  return holder.innerHTML;
}
