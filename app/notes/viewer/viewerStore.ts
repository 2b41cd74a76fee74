// The attachment viewer's state: which image is shown, its zoom and offset, an ongoing drag, the
// delete confirmation, the "copied" flag and the pause in which wheel events are ignored after
// the image changed. Times come in from the caller, so the pause follows whatever clock it uses.
import { createStore } from "../../state/corvel";
import {
  clampOffset,
  unzoomed,
  viewerDoubleClickZoom,
  viewerKeyStep,
  viewerWheelPauseMs,
  viewerWheelStep,
  zoomTo,
  type Point,
  type ViewerGeometry,
} from "./viewerMath";

export const viewerCopiedMs = 1500;

export interface ViewerState {
  index: number;
  scale: number;
  offset: Point;
  confirmOpen: boolean;
  copied: boolean;
  /** The pointer and the offset at the start of a drag. */
  drag: { start: Point; offset: Point } | null;
  /** Wheel events before this time are ignored. */
  wheelPausedUntil: number;
}

export function createViewerStore(initialIndex: number) {
  let copiedTimer: ReturnType<typeof setTimeout> | undefined;
  const initial: ViewerState = {
    index: initialIndex,
    ...unzoomed,
    confirmOpen: false,
    copied: false,
    drag: null,
    wheelPausedUntil: 0,
  };
  const store = createStore({ viewer: initial }, ({ get, update }) => {
    const change = (patch: Partial<ViewerState>) => update("viewer", (s) => ({ ...s, ...patch }));
    const zoom = (target: number, geometry: ViewerGeometry, pointer?: Point) => {
      const s = get("viewer");
      change(zoomTo(s, target, geometry, pointer));
    };
    const show = (index: number, now: number) => {
      const moved = index !== get("viewer").index;
      clearTimeout(copiedTimer);
      change({
        index,
        ...unzoomed,
        copied: false,
        drag: null,
        ...(moved ? { wheelPausedUntil: now + viewerWheelPauseMs } : {}),
      });
    };
    return {
      show: { type: "sync", execute: ({ index, now }: { index: number; now: number }) => show(index, now) },
      previous: {
        type: "sync",
        execute: ({ count, now }: { count: number; now: number }) =>
          show((get("viewer").index - 1 + count) % count, now),
      },
      next: {
        type: "sync",
        execute: ({ count, now }: { count: number; now: number }) =>
          show((get("viewer").index + 1) % count, now),
      },
      zoom: {
        type: "sync",
        execute: ({
          target,
          geometry,
          pointer,
        }: {
          target: number;
          geometry: ViewerGeometry;
          pointer?: Point;
        }) => zoom(target, geometry, pointer),
      },
      /** A key's zoom step: in (x1.25) or out (/1.25), about the centre. */
      zoomStep: {
        type: "sync",
        execute: ({ zoomIn, geometry }: { zoomIn: boolean; geometry: ViewerGeometry }) => {
          const { scale } = get("viewer");
          zoom(zoomIn ? scale * viewerKeyStep : scale / viewerKeyStep, geometry);
        },
      },
      resetZoom: { type: "sync", execute: () => change({ ...unzoomed, drag: null }) },
      /** A wheel notch over the image; inside the pause it only pushes the pause on. */
      wheel: {
        type: "sync",
        execute: ({
          deltaY,
          pointer,
          geometry,
          now,
        }: {
          deltaY: number;
          pointer: Point;
          geometry: ViewerGeometry;
          now: number;
        }) => {
          const s = get("viewer");
          if (now < s.wheelPausedUntil) {
            change({ wheelPausedUntil: now + viewerWheelPauseMs });
            return;
          }
          zoom(deltaY < 0 ? s.scale * viewerWheelStep : s.scale / viewerWheelStep, geometry, pointer);
        },
      },
      doubleClick: {
        type: "sync",
        execute: ({ pointer, geometry }: { pointer: Point; geometry: ViewerGeometry }) => {
          if (get("viewer").scale > 1) change({ ...unzoomed, drag: null });
          else zoom(viewerDoubleClickZoom, geometry, pointer);
        },
      },
      /** Starts a drag when the image is zoomed; answers whether it did. */
      startDrag: {
        type: "sync",
        execute: (pointer: Point): boolean => {
          const s = get("viewer");
          if (s.scale <= 1) return false;
          change({ drag: { start: pointer, offset: s.offset } });
          return true;
        },
      },
      dragTo: {
        type: "sync",
        execute: ({ pointer, geometry }: { pointer: Point; geometry: ViewerGeometry }) => {
          const { drag, scale } = get("viewer");
          if (drag === null) return;
          const offset = {
            x: drag.offset.x + pointer.x - drag.start.x,
            y: drag.offset.y + pointer.y - drag.start.y,
          };
          change({ offset: clampOffset(offset, scale, geometry.image, geometry.window) });
        },
      },
      endDrag: { type: "sync", execute: () => change({ drag: null }) },
      setConfirmOpen: { type: "sync", execute: (open: boolean) => change({ confirmOpen: open }) },
      /** Shows "copied" for a while; a new copy starts the time again. */
      markCopied: {
        type: "sync",
        execute: () => {
          clearTimeout(copiedTimer);
          change({ copied: true });
          copiedTimer = setTimeout(() => change({ copied: false }), viewerCopiedMs);
        },
      },
    };
  });
  const destroy = store.destroy;
  const wrapped: typeof store = {
    ...store,
    destroy: () => {
      clearTimeout(copiedTimer);
      destroy();
    },
  };
  return wrapped;
}

export type ViewerStore = ReturnType<typeof createViewerStore>;
