// The viewer's zoom, clamp, wheel pause and keys, on the store with a clock of the test's own.
import { describe, expect, it } from "vitest";
import { viewerKeyCommand } from "./viewerKeys";
import { clampOffset, zoomTo, type ViewerGeometry } from "./viewerMath";
import { createViewerStore } from "./viewerStore";

const window = { width: 1000, height: 800 };
/** A 200 x 100 image in the middle of the window, unscaled. */
const small: ViewerGeometry = { image: { width: 200, height: 100 }, window, centre: { x: 500, y: 400 } };
const large: ViewerGeometry = { image: { width: 900, height: 700 }, window, centre: { x: 500, y: 400 } };

describe("offset clamp", () => {
  it.each([
    // At 3x the small image is 600 x 300: it still fits, so it cannot leave the centre.
    [small.image, 3, { x: 400, y: -300 }, { x: 0, y: 0 }],
    // At 2x the large one is 1800 x 1400: 400 and 300 past the window on either side.
    [large.image, 2, { x: 1000, y: -1000 }, { x: 400, y: -300 }],
    [large.image, 2, { x: -120, y: 50 }, { x: -120, y: 50 }],
    [large.image, 1, { x: 30, y: 30 }, { x: 0, y: 0 }],
  ])("%o at %dx: %o -> %o", (image, scale, offset, clamped) => {
    expect(clampOffset(offset, scale, image, window)).toEqual(clamped);
  });
});

describe("zoom about a point", () => {
  it("keeps the point under the pointer in place, within the clamp and the zoom range", () => {
    const pointer = { x: 700, y: 500 };
    const zoomed = zoomTo({ scale: 1, offset: { x: 0, y: 0 } }, 2, large, pointer);
    // The pointer is 200, 100 from the centre: after x2 the image point there moved to 400, 200.
    expect(zoomed).toEqual({ scale: 2, offset: { x: -200, y: -100 } });
    const newCentre = { x: 500 + zoomed.offset.x, y: 400 + zoomed.offset.y };
    expect(newCentre.x + (pointer.x - 500) * 2).toBe(pointer.x);
    expect(newCentre.y + (pointer.y - 400) * 2).toBe(pointer.y);

    expect(zoomTo(zoomed, 9, large).scale).toBe(5);
    expect(zoomTo(zoomed, 0.2, { ...large, centre: { x: 300, y: 300 } }, pointer)).toEqual({
      scale: 1,
      offset: { x: 0, y: 0 },
    });
  });
});

describe("viewer store", () => {
  it("ignores wheels for 250 ms after a change of image, each ignored one pushing the pause on", () => {
    const store = createViewerStore(0);
    const ops = store.operations;
    const wheel = (now: number) =>
      ops.wheel({ deltaY: -1, pointer: { x: 500, y: 400 }, geometry: large, now });
    ops.next({ count: 3, now: 1000 });
    expect(store.get("viewer").index).toBe(1);
    wheel(1200);
    wheel(1400); // inside the pause pushed to 1450
    wheel(1640); // inside the pause pushed to 1650
    expect(store.get("viewer").scale).toBe(1);
    wheel(1900);
    expect(store.get("viewer").scale).toBeCloseTo(1.15);
    // Showing the same image again resets the zoom but starts no pause.
    ops.show({ index: 1, now: 2000 });
    wheel(2001);
    expect(store.get("viewer").scale).toBeCloseTo(1.15);
    store.destroy();
  });

  it("wraps around both ways and resets scale, offset and the copied flag on a change", () => {
    const store = createViewerStore(0);
    const ops = store.operations;
    ops.zoom({ target: 3, geometry: large, pointer: { x: 900, y: 700 } });
    ops.markCopied();
    ops.previous({ count: 3, now: 0 });
    expect(store.get("viewer")).toMatchObject({ index: 2, scale: 1, offset: { x: 0, y: 0 }, copied: false });
    ops.next({ count: 3, now: 0 });
    expect(store.get("viewer").index).toBe(0);
    store.destroy();
  });

  it.each([
    ["+", 1.953125],
    ["=", 1.953125],
    ["-", 1.25],
    ["_", 1.25],
  ])("key %s at 1.5625x zooms to %d", (key, scale) => {
    const store = createViewerStore(0);
    store.operations.zoom({ target: 1.5625, geometry: large });
    const command = viewerKeyCommand(
      { key, ctrlKey: false, metaKey: false },
      { count: 1, canDelete: false, textSelected: false },
    );
    store.operations.zoomStep({ zoomIn: command === "zoomIn", geometry: large });
    expect(command === "zoomIn" || command === "zoomOut").toBe(true);
    expect(store.get("viewer").scale).toBeCloseTo(scale);
    store.destroy();
  });

  it("0 resets; a double click zooms to 2.5 about the pointer and back to 1", () => {
    expect(
      viewerKeyCommand(
        { key: "0", ctrlKey: false, metaKey: false },
        { count: 1, canDelete: false, textSelected: false },
      ),
    ).toBe("resetZoom");
    const store = createViewerStore(0);
    const ops = store.operations;
    ops.doubleClick({ pointer: { x: 600, y: 400 }, geometry: large });
    expect(store.get("viewer")).toMatchObject({ scale: 2.5, offset: { x: -150, y: 0 } });
    ops.resetZoom();
    expect(store.get("viewer")).toMatchObject({ scale: 1, offset: { x: 0, y: 0 } });
    ops.doubleClick({ pointer: { x: 600, y: 400 }, geometry: large });
    ops.doubleClick({ pointer: { x: 600, y: 400 }, geometry: large });
    expect(store.get("viewer").scale).toBe(1);
    store.destroy();
  });

  it("drags only when zoomed, clamped to what the image reaches past the window", () => {
    const store = createViewerStore(0);
    const ops = store.operations;
    expect(ops.startDrag({ x: 0, y: 0 }).result).toBe(false);
    ops.zoom({ target: 2, geometry: large });
    expect(ops.startDrag({ x: 100, y: 100 }).result).toBe(true);
    ops.dragTo({ pointer: { x: 150, y: 80 }, geometry: large });
    expect(store.get("viewer").offset).toEqual({ x: 50, y: -20 });
    ops.dragTo({ pointer: { x: 2000, y: 2000 }, geometry: large });
    expect(store.get("viewer").offset).toEqual({ x: 400, y: 300 });
    ops.endDrag();
    ops.dragTo({ pointer: { x: 100, y: 100 }, geometry: large });
    expect(store.get("viewer").offset).toEqual({ x: 400, y: 300 });
    store.destroy();
  });
});

describe("viewer keys", () => {
  const plain = { ctrlKey: false, metaKey: false };
  it.each([
    [{ key: "ArrowLeft", ...plain }, { count: 2 }, "previous"],
    [{ key: "ArrowRight", ...plain }, { count: 2 }, "next"],
    [{ key: "ArrowRight", ...plain }, { count: 1 }, null],
    [{ key: "Delete", ...plain }, { canDelete: true }, "delete"],
    [{ key: "Backspace", ...plain }, { canDelete: true }, "delete"],
    [{ key: "Delete", ...plain }, { canDelete: false }, null],
    [{ key: "C", ctrlKey: true, metaKey: false }, {}, "copy"],
    [{ key: "c", ctrlKey: false, metaKey: true }, {}, "copy"],
    [{ key: "c", ctrlKey: true, metaKey: false }, { textSelected: true }, null],
    [{ key: "c", ...plain }, {}, null],
  ] as const)("%o with %o: %s", (event, context, command) => {
    expect(viewerKeyCommand(event, { count: 1, canDelete: false, textSelected: false, ...context })).toBe(
      command,
    );
  });
});
