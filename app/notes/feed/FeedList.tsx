// How every screen draws a feed: the scrolling element, an optional line while older notes load,
// the list as high as all rows together and, inside it, one block moved down to the first rendered
// row. Rows outside the loaded window are empty placeholders; every row is measured.
import type { ReactNode } from "react";
import type { FeedNoteRow } from "../../db";
import { markStartup } from "../../host/startupMarks";
import type { NoteFeedView } from "./noteFeedView";
import type { FeedScroller } from "./useFeedScroller";
import { unloadedRowHeight } from "./useFeedScroller";
import "./feedList.css";

export interface FeedListProps {
  view: NoteFeedView;
  scroller: FeedScroller;
  /** The row of a loaded note (the note card). */
  renderRow: (note: FeedNoteRow, index: number) => ReactNode;
  /** Shown above the list while older notes load. */
  loadingLine?: ReactNode;
  /** Laid over the list area, outside the scrolling element (the scroll-to-bottom button). */
  overlay?: ReactNode;
  className?: string;
}

export function FeedList({ view, scroller, renderRow, loadingLine, overlay, className }: FeedListProps) {
  const { scrollContainerRef, containerRef, virtualItems, virtualizer, totalSize } = scroller;
  const offset = virtualItems[0]?.start ?? 0;
  if (virtualItems.some((item) => view.notes[item.index - view.startIndex] !== undefined))
    markStartup("feed cards rendered");
  return (
    <div className={className ? `feed-area ${className}` : "feed-area"}>
      <div ref={scrollContainerRef} className="feed-scroll">
        {loadingLine}
        <div ref={containerRef} className="feed-list" style={{ height: totalSize }}>
          <div className="feed-rows" style={{ transform: `translateY(${offset}px)` }}>
            {virtualItems.map((item) => {
              const note = view.notes[item.index - view.startIndex];
              return (
                <div key={item.key} data-index={item.index} ref={virtualizer.measureElement}>
                  {note === undefined ? (
                    <div style={{ height: unloadedRowHeight }} />
                  ) : (
                    renderRow(note, item.index)
                  )}
                </div>
              );
            })}
          </div>
        </div>
      </div>
      {overlay}
    </div>
  );
}
