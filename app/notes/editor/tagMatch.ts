// Where the tag suggestion stands: the "#" run the caret ends. The framework's own matcher allows
// any white space before "#" and stretches a run across two triggers, so the tag field has its own.
import type { ResolvedPos } from "@tiptap/pm/model";

export interface TagRun {
  /** Offset of the run's "#" in the text. */
  start: number;
  /** The run after its "#", spaces included. */
  query: string;
}

/**
 * The tag run at the end of `text`, the text right before the caret: the text cut into runs
 * that begin with "#" and stop before each " #"; the last run counts only when its "#" opens the
 * text or follows a space, so a "#" inside a word starts none.
 */
export function findTagRun(text: string): TagRun | null {
  const first = text.indexOf("#");
  if (first < 0) return null;
  // Runs follow each other: the last one starts after the last " #" past the first "#".
  const cut = text.lastIndexOf(" #");
  const start = cut >= first ? cut + 1 : first;
  if (start > 0 && text[start - 1] !== " ") return null;
  return { start, query: text.slice(start + 1) };
}

export interface TagMatch {
  range: { from: number; to: number };
  query: string;
  text: string;
}

/**
 * The suggestion at a caret position: only the text node right before it counts (back to the
 * previous node or mark boundary), and only where a tag may stand (not in a code block).
 */
export function findTagMatch({ $position }: { $position: ResolvedPos }): TagMatch | null {
  const before = $position.nodeBefore;
  if (!before?.isText || !before.text) return null;
  const mention = $position.parent.type.schema.nodes.mention;
  if (!mention || !$position.parent.type.contentMatch.matchType(mention)) return null;
  const run = findTagRun(before.text);
  if (!run) return null;
  const from = $position.pos - before.text.length + run.start;
  return { range: { from, to: $position.pos }, query: run.query, text: `#${run.query}` };
}
