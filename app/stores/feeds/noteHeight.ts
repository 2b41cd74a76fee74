// The virtualised list's first guess of a note row's height, before the row is measured.

const cardChrome = 34;
const lineHeight = 24;
const charactersPerLine = 70;
const tilesPerRow = 5;
const tileRowHeight = 88;

/** Pixels: the card's frame, its text lines (at least one when there is text) and its rows of attachment tiles. */
export function estimateNoteHeight(note: { plaintext: string | null; attachment_count: number }): number {
  const tileRows = Math.ceil(Math.max(0, note.attachment_count) / tilesPerRow);
  const text = note.plaintext ?? "";
  const lines = text.length === 0 ? 0 : Math.max(1, Math.ceil(text.length / charactersPerLine));
  return cardChrome + lines * lineHeight + tileRows * tileRowHeight;
}
