// What a screenshot's shrink must give in any engine and by either way (the page's own or the
// host's), for the probe's sources; shared by the chromium, the WebKitGTK and the window's test.
import { expect } from "vitest";
import { keptPngChunks, screenshotMaxBytes } from "../../app/settings/bugReport/screenshot";
import type { ShrinkResult } from "./shrinkProbe";

const isPngKept = (type: string) => type.charCodeAt(0) < 97 || keptPngChunks.has(type);

export const shrinkCases: [string, (r: ShrinkResult) => void][] = [
  [
    "a large noisy PNG with a text chunk comes back within the limit, smaller, without metadata",
    (r) => {
      expect(r.sourceBytes).toBeGreaterThan(screenshotMaxBytes);
      expect(r.bytes).toBeLessThanOrEqual(screenshotMaxBytes);
      expect(r.width).toBeLessThan(1600);
      expect(r.width / r.height).toBeCloseTo(4 / 3, 2);
      if (r.format === "png") expect(r.pngChunks.filter((t) => !isPngKept(t))).toEqual([]);
      else expect(r.jpegMarkers.filter((m) => m >= 0xe1 && m <= 0xef)).toEqual([]);
      expect(r.shown).toEqual([r.width, r.height]);
    },
  ],
  [
    "a GIF with a transparent half becomes a JPEG, white where it was clear",
    (r) => {
      expect([r.format, r.width, r.height]).toEqual(["jpeg", 16, 16]);
      const [red, clear] = r.pixels;
      expect(red![0]).toBeGreaterThan(200);
      expect(red![1]).toBeLessThan(60);
      expect(clear!.slice(0, 3).every((c) => c > 240)).toBe(true);
    },
  ],
  [
    "a 1 x 1 image stays 1 x 1",
    (r) => {
      expect([r.format, r.width, r.height, r.shown]).toEqual(["png", 1, 1, [1, 1]]);
    },
  ],
  [
    "a large noisy PNG ends where the ladder does: a JPEG at half size",
    (r) => {
      expect([r.format, r.width, r.height]).toEqual(["jpeg", 1200, 900]);
      expect(r.bytes).toBeLessThanOrEqual(screenshotMaxBytes);
    },
  ],
  [
    "a large PNG that fits as it is stays a PNG at full size, with its pixels",
    (r) => {
      expect([r.format, r.width, r.height]).toEqual(["png", 2400, 1800]);
      expect(r.bytes).toBeLessThanOrEqual(screenshotMaxBytes);
      expect(r.pixels).toEqual([
        [0xf4, 0xf4, 0xf6, 255],
        [0xe6, 0xec, 0xf5, 255],
      ]);
    },
  ],
];

export const shrinkSources = ["noise", "gif", "dot", "large-noise", "large-panels"];
