// Turns any picked or pasted image into a screenshot that may be sent: decoded once, re-encoded
// down the ladder on one drawing surface, stripped. The source bytes themselves are never sent,
// even when they would fit as they are. A large step is first judged by a sample: bands across
// the whole picture at the step's size, encoded alone; a step whose sample says it is far too
// large is passed over, so a big picture costs no full encodings that cannot fit.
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

function encode(canvas: HTMLCanvasElement, mime: string): Promise<Uint8Array> {
  return new Promise((resolve, reject) => {
    canvas.toBlob(
      (blob) => {
        if (!blob) reject(new Error("toBlob failed"));
        else blob.arrayBuffer().then((buffer) => resolve(new Uint8Array(buffer)), reject);
      },
      mime,
      screenshotJpegQuality,
    );
  });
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
  const canvas = document.createElement("canvas");
  try {
    const render: RenderStep = async (scale, format) => {
      const width = scaledSize(bitmap.width, scale);
      const height = scaledSize(bitmap.height, scale);
      surface(canvas, width, height, format).drawImage(bitmap, 0, 0, width, height);
      return { bytes: await encode(canvas, screenshotMime[format]), width, height, format };
    };
    const estimate: EstimateStep = async (scale, format) => {
      const width = scaledSize(bitmap.width, scale);
      const height = scaledSize(bitmap.height, scale);
      if (width * height < sampledStepPixels) return undefined;
      const band = Math.max(1, Math.floor(height / (sampleBands * sampledRowShare)));
      const context = surface(canvas, width, band * sampleBands, format);
      // Each band is the rows of the picture the step would draw there, at the step's scale.
      const sourceBand = (band * bitmap.height) / height;
      for (let i = 0; i < sampleBands; i++) {
        const from = ((i + 0.5) * bitmap.height) / sampleBands - sourceBand / 2;
        context.drawImage(bitmap, 0, from, bitmap.width, sourceBand, 0, i * band, width, band);
      }
      const sample = await encode(canvas, screenshotMime[format]);
      return (sample.length * height) / (band * sampleBands);
    };
    const fit = await shrinkUntilFits(detectImageFormat(source), render, estimate);
    const uri = URL.createObjectURL(new Blob([fit.bytes as BlobPart], { type: screenshotMime[fit.format] }));
    return { bytes: fit.bytes, width: fit.width, height: fit.height, uri };
  } finally {
    bitmap.close();
    canvas.width = 0;
    canvas.height = 0;
  }
}
