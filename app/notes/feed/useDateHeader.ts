// The floating date header of a feed, worked out again on every render and on every scroll (the
// virtual list redraws only when its range changes, the header moves with every pixel).
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { type DateHeader, floatingDateHeader } from "./floatingDateHeader";
import type { NoteFeedView } from "./noteFeedView";
import type { FeedScroller } from "./useFeedScroller";

const noHeader: DateHeader = { text: null, hiddenDateIndex: null, shift: 0 };

const same = (a: DateHeader, b: DateHeader): boolean =>
  a.text === b.text && a.hiddenDateIndex === b.hiddenDateIndex && a.shift === b.shift;

export function useDateHeader(
  view: NoteFeedView,
  scroller: FeedScroller,
  labels: readonly string[],
  startsDate: readonly boolean[],
): DateHeader {
  const [header, setHeader] = useState(noHeader);
  // The direction of the last move: a redraw at the same offset keeps it, or a header handed
  // over while scrolling up would snap back at once.
  const scroll = useRef({ offset: 0, up: false });
  const latest = useRef({ view, scroller, labels, startsDate });

  const refresh = useRef(() => {
    const { view: v, scroller: s, labels: l, startsDate: d } = latest.current;
    const element = s.scrollContainerRef.current;
    if (element === null) return;
    // Rows are measured from the list's top, which lies below the line about older notes.
    const offset = element.scrollTop - (s.containerRef.current?.offsetTop ?? 0);
    if (offset !== scroll.current.offset) scroll.current = { offset, up: offset < scroll.current.offset };
    const measurements = s.virtualizer.measurementsCache;
    const rendered = new Set(s.virtualItems.map((item) => item.index));
    // The first row whose bottom lies below the viewport's top.
    const first = s.virtualItems.find((item) => (measurements[item.index]?.end ?? item.end) > offset);
    const next = floatingDateHeader({
      labels: l,
      startsDate: d,
      startIndex: v.startIndex,
      firstVisible: first?.index ?? -1,
      rowTop: (index) => {
        const row = measurements[index];
        return rendered.has(index) && row !== undefined ? row.start - offset : undefined;
      },
      scrollingUp: scroll.current.up,
    });
    setHeader((held) => (same(held, next) ? held : next));
  });

  useLayoutEffect(() => {
    latest.current = { view, scroller, labels, startsDate };
    refresh.current();
  });

  useEffect(() => {
    const element = scroller.scrollContainerRef.current;
    if (element === null) return;
    const onScroll = (): void => refresh.current();
    element.addEventListener("scroll", onScroll, { passive: true });
    return () => element.removeEventListener("scroll", onScroll);
  }, [scroller.scrollContainerRef]);

  return header;
}
