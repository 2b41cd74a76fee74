// The tag popup's life: an anchor in the page body made when the suggestion starts, moved on
// every update, removed when it ends. The list inside is rendered through the editor's own React
// tree, so it shares the page's theme and context.
import type { SuggestionKeyDownProps, SuggestionProps } from "@tiptap/suggestion";
import { ReactRenderer } from "@tiptap/react";
import { isSuggestionKey, MentionList, type MentionListHandle, type MentionListProps } from "./MentionList";
import type { TagSuggestion } from "./tagSuggestionRows";
import "./tagPopup.css";

export type TagPick = { id: string; label: string };
type PopupProps = SuggestionProps<TagSuggestion, TagPick>;

export interface PopupPlacement {
  left: number;
  top?: number;
  bottom?: number;
}

const popupGap = 4;

type Box = Pick<DOMRect, "left" | "right" | "top" | "bottom">;

/**
 * Below the box, or above it when the box's top is in the lower half of the window. `popup` is
 * the popup's size; `toolbar` the editor's formatting toolbar, which the popup opened above the
 * run (the composer's first line) would cover: it then opens above the toolbar instead.
 */
export function tagPopupPlacement(
  box: Box,
  windowHeight: number,
  popup: { width: number; height: number } = { width: 0, height: 0 },
  toolbar: Box | null = null,
): PopupPlacement {
  if (box.top <= windowHeight / 2) return { left: box.left, top: box.bottom + popupGap };
  let above = box.top;
  if (toolbar) {
    const popupTop = box.top - popupGap - popup.height;
    const across = toolbar.left < box.left + popup.width && toolbar.right > box.left;
    if (across && toolbar.top < box.top && toolbar.bottom > popupTop) above = Math.min(above, toolbar.top);
  }
  return { left: box.left, bottom: windowHeight - above + popupGap };
}

/** The formatting toolbar of the editor whose element is `dom`, when it has one. */
function editorToolbar(dom: Element): Element | null {
  let at = dom.parentElement;
  for (let depth = 0; at && depth < 4; depth++, at = at.parentElement) {
    const found = at.querySelector(".editor-toolbar");
    if (found) return found;
  }
  return null;
}

function place(anchor: HTMLElement, box: DOMRect | null, toolbar: Element | null): void {
  if (!box) return;
  const size = anchor.getBoundingClientRect();
  const at = tagPopupPlacement(box, window.innerHeight, size, toolbar?.getBoundingClientRect() ?? null);
  anchor.style.left = `${at.left}px`;
  anchor.style.top = at.top === undefined ? "" : `${at.top}px`;
  anchor.style.bottom = at.bottom === undefined ? "" : `${at.bottom}px`;
}

export function tagPopupRenderer() {
  let anchor: HTMLElement | null = null;
  let list: ReactRenderer<MentionListHandle, MentionListProps> | null = null;
  // While the rows of a new query load, the last rows stay on screen.
  let rows: TagSuggestion[] = [];
  let toolbar: Element | null = null;
  let box: DOMRect | null = null;
  // The rows are drawn after an update: the popup is placed again once its size is known.
  let resized: ResizeObserver | null = null;

  const show = (props: PopupProps) => {
    if (!props.loading) rows = props.items;
    list?.updateProps({ items: rows, command: props.command });
    box = props.clientRect?.() ?? null;
    if (anchor) place(anchor, box, toolbar);
  };

  return {
    onStart: (props: PopupProps) => {
      anchor = document.createElement("div");
      anchor.className = "mention-popup-anchor";
      anchor.style.position = "absolute";
      anchor.style.zIndex = "1000";
      document.body.append(anchor);
      rows = [];
      toolbar = editorToolbar(props.editor.view.dom);
      list = new ReactRenderer(MentionList, {
        editor: props.editor,
        props: { items: rows, command: props.command },
      });
      anchor.append(list.element);
      const placed = anchor;
      resized =
        typeof ResizeObserver === "undefined" ? null : new ResizeObserver(() => place(placed, box, toolbar));
      resized?.observe(placed);
      show(props);
    },
    onUpdate: show,
    onKeyDown: ({ event }: SuggestionKeyDownProps) => list?.ref?.onKeyDown(event) ?? isSuggestionKey(event),
    onExit: () => {
      resized?.disconnect();
      resized = null;
      toolbar = null;
      list?.destroy();
      anchor?.remove();
      list = null;
      anchor = null;
      rows = [];
    },
  };
}
