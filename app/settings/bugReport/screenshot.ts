// A screenshot as a bug report carries it: re-encoded, stripped of metadata, small enough to send.
export type ImageFormat = "png" | "jpeg";

export interface Screenshot {
  /** The re-encoded, stripped image, at most `screenshotMaxBytes`. */
  bytes: Uint8Array;
  width: number;
  height: number;
  /** A display URL of `bytes` inside the page; its holder releases it. */
  uri: string;
}

/** The largest accepted encoded size, inclusive. */
export const screenshotMaxBytes = 2097152;
/** Handed to every encoding step; the PNG encoder ignores it. */
export const screenshotJpegQuality = 0.9;
export const screenshotMime: Record<ImageFormat, string> = { png: "image/png", jpeg: "image/jpeg" };

export interface ShrinkStep {
  scale: number;
  format: ImageFormat;
}

export const pngShrinkSteps: readonly ShrinkStep[] = [
  { scale: 1, format: "png" },
  { scale: 0.75, format: "png" },
  { scale: 0.5, format: "png" },
  { scale: 0.5, format: "jpeg" },
  { scale: 0.35, format: "jpeg" },
];

/** Every source that is not a PNG: JPEG, GIF, WebP and anything unrecognised. */
export const jpegShrinkSteps: readonly ShrinkStep[] = [
  { scale: 1, format: "jpeg" },
  { scale: 0.75, format: "jpeg" },
  { scale: 0.5, format: "jpeg" },
  { scale: 0.35, format: "jpeg" },
];

/** The ancillary PNG chunks that survive stripping: colour, transparency and density. */
export const keptPngChunks: ReadonlySet<string> = new Set([
  "tRNS",
  "cHRM",
  "gAMA",
  "iCCP",
  "sBIT",
  "sRGB",
  "cICP",
  "mDCV",
  "cLLI",
  "bKGD",
  "pHYs",
]);

export class ScreenshotTooLargeError extends Error {
  override name = "ScreenshotTooLargeError";
  constructor() {
    super(`Screenshot doesn't fit in ${screenshotMaxBytes} bytes even when shrunk`);
  }
}

const pngSignature = [137, 80, 78, 71, 13, 10, 26, 10];

/** "png" or "jpeg" by the leading bytes; null for anything else. */
export function detectImageFormat(bytes: Uint8Array): ImageFormat | null {
  if (bytes.length >= 8 && pngSignature.every((b, i) => bytes[i] === b)) return "png";
  if (bytes.length >= 3 && bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff) return "jpeg";
  return null;
}
