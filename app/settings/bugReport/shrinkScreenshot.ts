// Turns any picked or pasted image into a screenshot that may be sent: decoded once, re-encoded
// down the ladder, stripped. The source bytes themselves are never sent, even when they would fit
// as they are. A large step is first judged by a sample: bands across the whole picture at the
// step's size, encoded alone; a step whose sample says it is far too large is passed over, so a big
// picture costs no full encodings that cannot fit.
//
// In WebKitGTK every fresh surface of a large picture costs about as much as the decoding itself
// (a new buffer, written once), and a blob's bytes come back through the network process slowly.
// So the full-size PNG step hands the decoded bitmap to a canvas as it is instead of drawing it
// onto a new one (that canvas is the picture from then on), and encodings are read as data URLs.
import {
  detectImageFormat,
  screenshotJpegQuality,
  screenshotMime,
  type ImageFormat,
  type Screenshot,
} from "./screenshot";
import { shrinkUntilFits, type EstimateStep, type RenderStep } from "./shrinkLadder";

/** The size at one scale: rounded to the nearest pixel, halves upwards, never below 1. */
export const scaledSize = (size: number, scale: number) => Math.max(1, Math.floor(size * scale + 0.5));

interface Base64Decoding {
  fromBase64?: (text: string) => Uint8Array;
}

function fromBase64(text: string): Uint8Array {
  const native = (Uint8Array as Base64Decoding).fromBase64;
  if (native) return native(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** The canvas encoded as `mime`; an encoder that yields nothing (or another format) fails. */
function encode(canvas: HTMLCanvasElement, mime: string): Uint8Array {
  const url = canvas.toDataURL(mime, screenshotJpegQuality);
  const prefix = `data:${mime};base64,`;
  if (!url.startsWith(prefix)) throw new Error("toBlob failed");
  return fromBase64(url.slice(prefix.length));
}

/** Steps of fewer pixels than this are encoded whole: judging them first would save little. */
export const sampledStepPixels = 4_000_000;
// The sample: this many bands, spread over the picture, together a 32nd of its rows.
const sampleBands = 8;
const sampledRowShare = 32;

/** The surface at `width` x `height`, ready to draw on for `format`. */
function surface(canvas: HTMLCanvasElement, width: number, height: number, format: ImageFormat) {
  canvas.width = width;
  canvas.height = height;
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

export async function shrinkScreenshot(source: Uint8Array): Promise<Screenshot> {
  const bitmap = await createImageBitmap(new Blob([source as BlobPart]));
  const { width: fullWidth, height: fullHeight } = bitmap;
  const canvas = document.createElement("canvas");
  // After the full-size PNG step, the picture lives in this canvas and the bitmap is spent.
  const held = document.createElement("canvas");
  let picture: ImageBitmap | HTMLCanvasElement = bitmap;
  try {
    const render: RenderStep = async (scale, format) => {
      const width = scaledSize(fullWidth, scale);
      const height = scaledSize(fullHeight, scale);
      if (picture === bitmap && format === "png" && width === fullWidth && height === fullHeight) {
        const renderer = held.getContext("bitmaprenderer");
        if (renderer) {
          held.width = width;
          held.height = height;
          renderer.transferFromImageBitmap(bitmap);
          picture = held;
          return { bytes: encode(held, screenshotMime[format]), width, height, format };
        }
      }
      surface(canvas, width, height, format).drawImage(picture, 0, 0, width, height);
      return { bytes: encode(canvas, screenshotMime[format]), width, height, format };
    };
    const estimate: EstimateStep = async (scale, format) => {
      const width = scaledSize(fullWidth, scale);
      const height = scaledSize(fullHeight, scale);
      if (width * height < sampledStepPixels) return undefined;
      const band = Math.max(1, Math.floor(height / (sampleBands * sampledRowShare)));
      const context = surface(canvas, width, band * sampleBands, format);
      // Each band is the rows of the picture the step would draw there, at the step's scale.
      const sourceBand = (band * fullHeight) / height;
      for (let i = 0; i < sampleBands; i++) {
        const from = ((i + 0.5) * fullHeight) / sampleBands - sourceBand / 2;
        context.drawImage(picture, 0, from, fullWidth, sourceBand, 0, i * band, width, band);
      }
      const sample = encode(canvas, screenshotMime[format]);
      return (sample.length * height) / (band * sampleBands);
    };
    const fit = await shrinkUntilFits(detectImageFormat(source), render, estimate);
    const uri = URL.createObjectURL(new Blob([fit.bytes as BlobPart], { type: screenshotMime[fit.format] }));
    return { bytes: fit.bytes, width: fit.width, height: fit.height, uri };
  } finally {
    bitmap.close();
    held.getContext("bitmaprenderer")?.transferFromImageBitmap(null);
    for (const surface of [canvas, held]) {
      surface.width = 0;
      surface.height = 0;
    }
  }
}
