// The tag popup's list. The highlight starts on the first row and goes back there whenever the
// rows change; the arrows move it round, Enter picks it, and a press on a row picks that row
// without taking the focus from the editor.
import { useImperativeHandle, useState, type Ref } from "react";
import type { TagSuggestion } from "./tagSuggestionRows";

export interface MentionListHandle {
  /** Whether the list took the key. */
  onKeyDown: (event: KeyboardEvent) => boolean;
}

export interface MentionListProps {
  items: readonly TagSuggestion[];
  command: (picked: { id: string; label: string }) => void;
  ref?: Ref<MentionListHandle>;
}

/** The keys that belong to an open suggestion, also while it has no rows. */
export function isSuggestionKey(event: KeyboardEvent): boolean {
  if (event.key === "Enter") return !event.ctrlKey && !event.metaKey; // Mod-Enter saves or sends.
  return event.key === "ArrowUp" || event.key === "ArrowDown";
}

export function MentionList({ items, command, ref }: MentionListProps) {
  const [highlight, setHighlight] = useState({ items, index: 0 });
  const index = highlight.items === items ? highlight.index : 0;
  const pick = (row: TagSuggestion | undefined) => {
    if (row) command({ id: row.tag, label: row.tag });
  };
  useImperativeHandle(ref, () => ({
    onKeyDown: (event) => {
      if (!isSuggestionKey(event)) return false;
      const n = items.length;
      if (event.key === "Enter") pick(items[index]);
      else if (n > 0) {
        const step = event.key === "ArrowDown" ? 1 : -1;
        setHighlight({ items, index: (index + step + n) % n });
      }
      return true;
    },
  }));
  if (items.length === 0) return null;
  return (
    <div className="mention-popup" role="listbox">
      {items.map((row, i) => (
        <div
          key={`${row.isCreate ? "new" : "tag"}:${row.tag}`}
          role="option"
          aria-selected={i === index}
          className={i === index ? "mention-popup-item is-selected" : "mention-popup-item"}
          onMouseDown={(event) => {
            event.preventDefault();
            pick(row);
          }}
        >
          <span className="mention-popup-tag">#{row.tag}</span>
          <span className="mention-popup-meta">{row.isCreate ? "create new" : row.count}</span>
        </div>
      ))}
    </div>
  );
}
