// The attachment viewer's geometry: how far a zoomed image may be moved and where it goes when it
// is zoomed about a point. Offsets move the image's centre; the scale applies about that centre.
export const viewerMaxZoom = 5;
export const viewerWheelStep = 1.15;
export const viewerKeyStep = 1.25;
export const viewerDoubleClickZoom = 2.5;
export const viewerWheelPauseMs = 250;

export interface Point {
  x: number;
  y: number;
}

export interface Size {
  width: number;
  height: number;
}

/** What the viewer knows of the screen at the moment of a zoom or a drag. */
export interface ViewerGeometry {
  /** The image's laid-out size, before scaling. */
  image: Size;
  window: Size;
  /** The centre of the image's current on-screen box. */
  centre?: Point;
}

export interface ZoomState {
  scale: number;
  offset: Point;
}

export const unzoomed: ZoomState = Object.freeze({ scale: 1, offset: Object.freeze({ x: 0, y: 0 }) });

/** The offset kept within the distance the scaled image reaches past the window on either side. */
export function clampOffset(offset: Point, scale: number, image: Size, window: Size): Point {
  const maxX = Math.max(0, (image.width * scale - window.width) / 2);
  const maxY = Math.max(0, (image.height * scale - window.height) / 2);
  const clamp = (v: number, max: number) => Math.min(max, Math.max(-max, v)) || 0;
  return { x: clamp(offset.x, maxX), y: clamp(offset.y, maxY) };
}

/** Zooms to `target` (kept within 1 and the maximum), about `pointer` when given: the point under it stays put. */
export function zoomTo(
  state: ZoomState,
  target: number,
  geometry: ViewerGeometry,
  pointer?: Point,
): ZoomState {
  const scale = Math.min(viewerMaxZoom, Math.max(1, target));
  let { offset } = state;
  if (pointer !== undefined && geometry.centre !== undefined) {
    const factor = 1 - scale / state.scale;
    offset = {
      x: offset.x + (pointer.x - geometry.centre.x) * factor,
      y: offset.y + (pointer.y - geometry.centre.y) * factor,
    };
  }
  return { scale, offset: clampOffset(offset, scale, geometry.image, geometry.window) };
}
