// Turns any picked or pasted image into a screenshot that may be sent with the engine's own
// decoder, canvas and encoders: decoded once, re-encoded down the ladder, stripped. The source
// bytes themselves are never sent, even when they would fit as they are. The application's window
// shrinks in the host instead (hostShrink.ts), which a large picture needs; this is the way where
// no host runs (the fixture page in a browser).
//
// In WebKitGTK a blob's bytes come back through the network process slowly, so the steps draw
// from the decoded image element itself and encodings are read as data URLs.
import {
  detectImageFormat,
  screenshotJpegQuality,
  screenshotMime,
  type ImageFormat,
  type Screenshot,
} from "./screenshot";
import { fromBase64 } from "../../host/base64";
import { shrinkUntilFits, type RenderStep } from "./shrinkLadder";

/** The size at one scale: rounded to the nearest pixel, halves upwards, never below 1. */
export const scaledSize = (size: number, scale: number) => Math.max(1, Math.floor(size * scale + 0.5));

/** The canvas encoded as `mime`; an encoder that yields nothing (or another format) fails. */
function encode(canvas: HTMLCanvasElement, mime: string): Uint8Array {
  const url = canvas.toDataURL(mime, screenshotJpegQuality);
  const prefix = `data:${mime};base64,`;
  if (!url.startsWith(prefix)) throw new Error("toBlob failed");
  return fromBase64(url.slice(prefix.length));
}

/** The surface at `width` x `height`, ready to draw on for `format`; one of that size is kept. */
function surface(canvas: HTMLCanvasElement, width: number, height: number, format: ImageFormat) {
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  const context = canvas.getContext("2d");
  if (!context) throw new Error("no 2d context");
  context.imageSmoothingEnabled = true;
  context.imageSmoothingQuality = "high";
  context.clearRect(0, 0, width, height);
  if (format === "jpeg") {
    // Transparent parts come out white, not black.
    context.fillStyle = "#fff";
    context.fillRect(0, 0, width, height);
  }
  return context;
}

/** The source loaded as an image element; its pixels are not decoded yet. */
async function load(url: string): Promise<HTMLImageElement> {
  const image = new Image();
  await new Promise<void>((resolve, reject) => {
    image.onload = () => resolve();
    image.onerror = () => reject(new Error("The image could not be decoded"));
    image.src = url;
  });
  return image;
}

export async function shrinkScreenshot(source: Uint8Array): Promise<Screenshot> {
  const sourceUrl = URL.createObjectURL(new Blob([source as BlobPart]));
  const canvas = document.createElement("canvas");
  let picture: HTMLImageElement | undefined;
  try {
    picture = await load(sourceUrl);
    const image = picture;
    const { naturalWidth: fullWidth, naturalHeight: fullHeight } = image;
    // The pixels themselves, off the page's thread where the engine can.
    await image.decode();
    const render: RenderStep = async (scale, format) => {
      const width = scaledSize(fullWidth, scale);
      const height = scaledSize(fullHeight, scale);
      surface(canvas, width, height, format).drawImage(image, 0, 0, width, height);
      return { bytes: encode(canvas, screenshotMime[format]), width, height, format };
    };
    const fit = await shrinkUntilFits(detectImageFormat(source), render);
    const uri = URL.createObjectURL(new Blob([fit.bytes as BlobPart], { type: screenshotMime[fit.format] }));
    return { bytes: fit.bytes, width: fit.width, height: fit.height, uri };
  } finally {
    // Lets the engine drop the decoded pixels now rather than when the element is collected.
    picture?.removeAttribute("src");
    URL.revokeObjectURL(sourceUrl);
    canvas.width = 0;
    canvas.height = 0;
  }
}
