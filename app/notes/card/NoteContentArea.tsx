// A card's content: its edit mode, or the note's stored HTML with clickable tags and links and a
// clean copy, capped at the collapsed height with a fade and Show more / Show less; the tiles
// follow under the content.
import {
  type ClipboardEvent,
  type CSSProperties,
  type KeyboardEvent,
  type MouseEvent,
  type ReactNode,
  type RefObject,
  useLayoutEffect,
  useRef,
} from "react";
import { useTranslation } from "react-i18next";
import { openExternalUrl } from "../../host/link-clicks";
import { Button } from "../../ui/Button";
import { selectionHtml, stripTrailingEmptyParagraphs, trimTrailingWhitespace } from "./copiedSelection";
import { noteContentTarget } from "./noteContentClicks";

export const collapsedNoteHeight = 400;

/** Below the collapsed height whatever the card's width: one short block (a heading too), no images. */
export function surelyShort(note: { plaintext: string | null; attachment_count: number }): boolean {
  const text = note.plaintext ?? "";
  return note.attachment_count === 0 && text.length < 120 && !text.includes("\n");
}

export interface NoteContentAreaProps {
  html: string | null;
  done: boolean;
  openTask: boolean;
  /** The inline editor, while the card is in edit mode. */
  editor: ReactNode | null;
  expanded: boolean;
  tall: boolean | null;
  onMeasured: (tall: boolean) => void;
  onToggleExpanded: () => void;
  onTag: (tag: string) => void;
  openUrl: (url: string) => Promise<unknown>;
  tiles: ReactNode;
}

function CollapsedFade({ openTask }: { openTask: boolean }) {
  const to = openTask ? "var(--taskBackground, #22252a)" : "var(--background, #1e1e1e)";
  return <div className="note-collapsed-fade" style={{ "--note-fade-to": to } as CSSProperties} />;
}

/** The content block's full height, measured before the first paint and on every change of size. */
function useTallness(inner: RefObject<HTMLDivElement | null>, onMeasured: (tall: boolean) => void) {
  const report = useRef(onMeasured);
  useLayoutEffect(() => {
    report.current = onMeasured;
  });
  useLayoutEffect(() => {
    const element = inner.current;
    if (!element) return;
    const measure = () => report.current(element.offsetHeight > collapsedNoteHeight);
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, [inner]);
}

export function NoteContentArea({
  html,
  done,
  openTask,
  editor,
  expanded,
  tall,
  onMeasured,
  onToggleExpanded,
  onTag,
  openUrl,
  tiles,
}: NoteContentAreaProps) {
  const { t } = useTranslation();
  const inner = useRef<HTMLDivElement>(null);
  const documentRef = useRef<HTMLDivElement>(null);
  useTallness(inner, onMeasured);
  const editing = editor !== null;
  const collapsed = !editing && !expanded && tall !== false;

  const follow = (event: MouseEvent | KeyboardEvent) => {
    const container = documentRef.current;
    if (!container) return;
    const hit = noteContentTarget(event.target, container);
    if (!hit) return;
    // Stopped here, so neither the card nor the page's own link listener acts on it again.
    event.preventDefault();
    event.stopPropagation();
    if (hit.kind === "tag") onTag(hit.tag);
    else void openExternalUrl(hit.url, openUrl);
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Enter") follow(event);
  };
  const onCopy = (event: ClipboardEvent) => {
    const selection = window.getSelection();
    if (!selection || selection.isCollapsed || selection.rangeCount === 0) return;
    event.clipboardData.setData("text/plain", trimTrailingWhitespace(selection.toString()));
    event.clipboardData.setData("text/html", stripTrailingEmptyParagraphs(selectionHtml(selection)));
    event.preventDefault();
  };
  const toggle = (event: MouseEvent) => {
    event.stopPropagation();
    onToggleExpanded();
  };

  return (
    <div className="note-content-area" data-done={done ? "" : undefined}>
      <div className="note-content-block" data-collapsed={collapsed ? "" : undefined}>
        <div ref={inner}>
          {editor ?? (
            <div
              ref={documentRef}
              role="document"
              className="note-content"
              onClick={follow}
              onKeyDown={onKeyDown}
              onCopy={onCopy}
              // The HTML this device's renderer wrote from the note's document: its text escaped,
              // links only for http, https, mailto and tel.
              {...(html
                ? { dangerouslySetInnerHTML: { __html: html } }
                : { children: <p className="note-content-empty"> </p> })}
            />
          )}
          {tiles}
        </div>
        {collapsed && tall === true && <CollapsedFade openTask={openTask} />}
      </div>
      {tall === true && !editing && (
        <Button size={2} variant="borderless" className="note-show-more" onClick={toggle}>
          {expanded ? t("notes.showLess") : t("notes.showMore")}
        </Button>
      )}
    </div>
  );
}
