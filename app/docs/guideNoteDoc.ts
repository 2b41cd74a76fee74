// The document of an onboarding guide note: its markdown, paragraph by paragraph, as one update.
import * as Y from "yjs";
import { htmlToDoc } from "./htmlToDoc";
import { markdownToHtml } from "./markdown";
import { patchNoteMeta } from "./noteMeta";

/** Each blank-line-separated piece converted on its own, the pieces joined with line breaks. */
export function guideNoteDoc(markdown: string, isTask: boolean): Uint8Array {
  const html = markdown
    .split(/\n\s*\n/)
    .map((piece) => markdownToHtml(piece))
    .join("<br>");
  const doc = htmlToDoc(html);
  let update: Uint8Array;
  try {
    update = Y.encodeStateAsUpdate(doc);
  } finally {
    doc.destroy();
  }
  return isTask ? patchNoteMeta(update, { isTask: true }) : update;
}
