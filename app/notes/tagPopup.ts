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

/** Below the box, or above it when the box's top is in the lower half of the window. */
export function tagPopupPlacement(box: DOMRect, windowHeight: number): PopupPlacement {
  if (box.top > windowHeight / 2) return { left: box.left, bottom: windowHeight - box.top + popupGap };
  return { left: box.left, top: box.bottom + popupGap };
}

function place(anchor: HTMLElement, box: DOMRect | null): void {
  if (!box) return;
  const at = tagPopupPlacement(box, window.innerHeight);
  anchor.style.left = `${at.left}px`;
  anchor.style.top = at.top === undefined ? "" : `${at.top}px`;
  anchor.style.bottom = at.bottom === undefined ? "" : `${at.bottom}px`;
}

export function tagPopupRenderer() {
  let anchor: HTMLElement | null = null;
  let list: ReactRenderer<MentionListHandle, MentionListProps> | null = null;
  // While the rows of a new query load, the last rows stay on screen.
  let rows: TagSuggestion[] = [];

  const show = (props: PopupProps) => {
    if (!props.loading) rows = props.items;
    list?.updateProps({ items: rows, command: props.command });
    if (anchor) place(anchor, props.clientRect?.() ?? null);
  };

  return {
    onStart: (props: PopupProps) => {
      anchor = document.createElement("div");
      anchor.className = "mention-popup-anchor";
      anchor.style.position = "absolute";
      anchor.style.zIndex = "1000";
      document.body.append(anchor);
      rows = [];
      list = new ReactRenderer(MentionList, {
        editor: props.editor,
        props: { items: rows, command: props.command },
      });
      anchor.append(list.element);
      show(props);
    },
    onUpdate: show,
    onKeyDown: ({ event }: SuggestionKeyDownProps) => list?.ref?.onKeyDown(event) ?? isSuggestionKey(event),
    onExit: () => {
      list?.destroy();
      anchor?.remove();
      list = null;
      anchor = null;
      rows = [];
    },
  };
}
