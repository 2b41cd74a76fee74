// A row that scrolls sideways without a scroll bar, with a fade on each side while more content is
// hidden there, and drag-to-scroll for the mouse: past 3 px of movement the row takes the pointer
// and follows it, and the click that ends the drag never reaches the child under the pointer.
import {
  type PointerEvent,
  type MouseEvent,
  type ReactNode,
  useCallback,
  useLayoutEffect,
  useRef,
  useState,
} from "react";
import "./fadeScroll.css";

const dragThreshold = 3;

export function FadeScrollEdge({ side }: { side: "left" | "right" }) {
  return <div className="fade-scroll-edge" data-side={side} aria-hidden />;
}

interface Drag {
  pointerId: number;
  startX: number;
  startScroll: number;
  dragging: boolean;
}

export interface FadeScrollContainerProps {
  children: ReactNode;
  className?: string;
}

export function FadeScrollContainer({ children, className }: FadeScrollContainerProps) {
  const rowRef = useRef<HTMLDivElement>(null);
  const drag = useRef<Drag | null>(null);
  const swallowClick = useRef(false);
  const [fades, setFades] = useState({ left: false, right: false });

  const measure = useCallback(() => {
    const row = rowRef.current;
    if (!row) return;
    const left = row.scrollLeft > 1;
    const right = row.scrollLeft + row.clientWidth < row.scrollWidth - 1;
    setFades((old) => (old.left === left && old.right === right ? old : { left, right }));
  }, []);

  useLayoutEffect(() => {
    const row = rowRef.current;
    if (!row) return;
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(row);
    if (row.firstElementChild) observer.observe(row.firstElementChild);
    return () => observer.disconnect();
  }, [measure]);

  const onPointerDown = (event: PointerEvent<HTMLDivElement>) => {
    swallowClick.current = false;
    if (event.button !== 0) return;
    drag.current = {
      pointerId: event.pointerId,
      startX: event.clientX,
      startScroll: event.currentTarget.scrollLeft,
      dragging: false,
    };
  };
  const onPointerMove = (event: PointerEvent<HTMLDivElement>) => {
    const current = drag.current;
    if (!current || current.pointerId !== event.pointerId) return;
    const moved = event.clientX - current.startX;
    if (!current.dragging) {
      if (Math.abs(moved) <= dragThreshold) return;
      current.dragging = true;
      event.currentTarget.setPointerCapture(event.pointerId);
    }
    event.currentTarget.scrollLeft = current.startScroll - moved;
  };
  const endDrag = (event: PointerEvent<HTMLDivElement>) => {
    const current = drag.current;
    if (!current || current.pointerId !== event.pointerId) return;
    drag.current = null;
    if (!current.dragging) return;
    swallowClick.current = true;
    if (event.currentTarget.hasPointerCapture(event.pointerId)) {
      event.currentTarget.releasePointerCapture(event.pointerId);
    }
  };
  const onClickCapture = (event: MouseEvent<HTMLDivElement>) => {
    if (!swallowClick.current) return;
    swallowClick.current = false;
    event.preventDefault();
    event.stopPropagation();
  };

  return (
    <div className={className ? `fade-scroll ${className}` : "fade-scroll"}>
      <div
        ref={rowRef}
        className="fade-scroll-row"
        onScroll={measure}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={endDrag}
        onPointerCancel={endDrag}
        onClickCapture={onClickCapture}
      >
        {children}
      </div>
      {fades.left && <FadeScrollEdge side="left" />}
      {fades.right && <FadeScrollEdge side="right" />}
    </div>
  );
}
