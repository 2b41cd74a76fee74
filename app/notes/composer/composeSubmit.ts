// What a send from the composer does on the notes screen: the note is created from the composed
// document, then the feed shows it at the bottom. The document is the caller's to hand over: it
// is encoded and destroyed here.
import { useCallback, useLayoutEffect, useRef } from "react";
import * as Y from "yjs";
import { getNotesStore } from "../../stores/session/sessionState";
import type { NewNote, NewNoteAttachment } from "../../stores/notes/notesStoreTypes";
import type { NoteFeedView } from "../feed/noteFeedView";
import type { FeedScroller } from "../feed/useFeedScroller";

/** Resolves once the note is stored; rejects with the store's error, and then nothing was created. */
export type ComposeSubmit = (
  document: Y.Doc,
  attachments: readonly NewNoteAttachment[],
  projectId: string | null,
) => Promise<void>;

export interface ComposeSubmitTarget {
  view: Pick<NoteFeedView, "hasNewer" | "totalCount" | "resetToLatest">;
  scroller: Pick<FeedScroller, "virtualizer" | "scrollToEnd">;
  createNote: (note: NewNote) => Promise<unknown>;
}

/** The wait after the next frame before the new row is scrolled to: its height has settled by then. */
export const newNoteScrollDelayMs = 100;

/** The submit handler over the feed as it is when a send starts (`current` is read at each step). */
export function composeSubmit(current: () => ComposeSubmitTarget): ComposeSubmit {
  return async (document, attachments, projectId) => {
    const { view } = current();
    const hadNewer = view.hasNewer;
    const countBefore = view.totalCount;
    const crdt_doc = Y.encodeStateAsUpdate(document);
    document.destroy();
    await current().createNote({
      crdt_doc,
      projectId,
      ...(attachments.length > 0 ? { attachments } : {}),
    });
    const { view: after, scroller } = current();
    if (hadNewer) {
      after.resetToLatest();
      scroller.scrollToEnd();
      return;
    }
    // The new note is the row at the old count.
    requestAnimationFrame(() => {
      setTimeout(
        () => scroller.virtualizer.scrollToIndex(countBefore, { align: "end" }),
        newNoteScrollDelayMs,
      );
    });
  };
}

const sessionCreateNote = (note: NewNote) => getNotesStore().operations.createNote(note).promise;

/** The notes screen's submit handler for its `Composer`, over its feed view and scroller. */
export function useComposeSubmit(
  view: ComposeSubmitTarget["view"],
  scroller: ComposeSubmitTarget["scroller"],
  createNote: ComposeSubmitTarget["createNote"] = sessionCreateNote,
): ComposeSubmit {
  const latest = useRef<ComposeSubmitTarget>({ view, scroller, createNote });
  useLayoutEffect(() => {
    latest.current = { view, scroller, createNote };
  });
  return useCallback<ComposeSubmit>(
    (document, attachments, projectId) =>
      composeSubmit(() => latest.current)(document, attachments, projectId),
    [],
  );
}
