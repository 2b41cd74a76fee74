// Every link's target is its visible text: after each batch of document changes, a link run whose
// trimmed text differs from its href gets that text as href, in one follow-up transaction. This
// holds for links made by autolink, by a paste and by changes synced from other devices alike.
import type { Mark, MarkType, Node as PmNode } from "@tiptap/pm/model";
import { Plugin, PluginKey, type Transaction } from "@tiptap/pm/state";
import { ySyncPluginKey } from "@tiptap/y-tiptap";

/** The href a link run of this text wants: the text with leaf nodes read as a space, trimmed. */
export function linkHrefFromText(doc: PmNode, from: number, to: number): string {
  return doc.textBetween(from, to, undefined, " ").trim();
}

interface LinkRun {
  from: number;
  to: number;
  mark: Mark;
}

/**
 * The runs of adjacent inline content carrying the same link mark, each once, in document order; a
 * run starts at a text node.
 */
function linkRuns(doc: PmNode, type: MarkType): LinkRun[] {
  const runs: LinkRun[] = [];
  doc.descendants((node, pos) => {
    if (!node.isTextblock) return true;
    let open: LinkRun | null = null;
    node.forEach((child, offset) => {
      const start = pos + 1 + offset;
      const mark = type.isInSet(child.marks);
      if (mark && open && open.mark.eq(mark) && open.to === start) {
        open.to = start + child.nodeSize;
        return;
      }
      if (open) runs.push(open);
      open = mark && child.isText ? { from: start, to: start + child.nodeSize, mark } : null;
    });
    if (open) runs.push(open);
    return false;
  });
  return runs;
}

/** The follow-up transaction that sets each link run's href to its text, or null when none differs. */
export function hrefFixes(tr: Transaction, type: MarkType): Transaction | null {
  let changed = false;
  for (const run of linkRuns(tr.doc, type)) {
    const wanted = linkHrefFromText(tr.doc, run.from, run.to);
    if (wanted === "" || wanted === run.mark.attrs.href) continue;
    // A link mark excludes its own type: adding the copy replaces the old mark on the run.
    tr.addMark(run.from, run.to, type.create({ ...run.mark.attrs, href: wanted }));
    changed = true;
  }
  return changed ? tr : null;
}

export const syncLinkHrefToTextKey = new PluginKey("syncLinkHrefToText");

/** Whether the batch came from the document (another device, or the CRDT's undo and redo). */
const fromDocument = (transactions: readonly Transaction[]) =>
  transactions.some(
    (t) => (t.getMeta(ySyncPluginKey) as { isChangeOrigin?: boolean } | undefined)?.isChangeOrigin,
  );

export function syncLinkHrefToText(type: MarkType): Plugin {
  // A change applied from the document is dispatched while the binding holds its lock, so a fix
  // appended to it would never be written back; it follows on its own once the change is in.
  let pending = false;
  return new Plugin({
    key: syncLinkHrefToTextKey,
    appendTransaction(transactions, oldState, newState) {
      if (!transactions.some((t) => t.docChanged) || oldState.doc.eq(newState.doc)) return null;
      if (transactions.some((t) => t.getMeta("preventAutolink"))) return null;
      if (!fromDocument(transactions)) return hrefFixes(newState.tr, type);
      pending = true;
      return null;
    },
    view: () => ({
      update(view) {
        if (!pending) return;
        pending = false;
        queueMicrotask(() => {
          if (view.isDestroyed) return;
          // Not the user's edit: undo leaves it alone.
          const fix = hrefFixes(view.state.tr.setMeta("addToHistory", false), type);
          if (fix) view.dispatch(fix);
        });
      },
    }),
  });
}
