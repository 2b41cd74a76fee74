// Turns any picked or pasted image into a screenshot that may be sent: decoded, re-encoded down
// the ladder on one drawing surface, stripped. The source bytes themselves are never sent, even
// when they would fit as they are.
import { detectImageFormat, screenshotJpegQuality, screenshotMime, type Screenshot } from "./screenshot";
import { shrinkUntilFits, type RenderStep } from "./shrinkLadder";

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

export async function shrinkScreenshot(source: Uint8Array): Promise<Screenshot> {
  const bitmap = await createImageBitmap(new Blob([source as BlobPart]));
  const canvas = document.createElement("canvas");
  try {
    const render: RenderStep = async (scale, format) => {
      const width = scaledSize(bitmap.width, scale);
      const height = scaledSize(bitmap.height, scale);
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
      context.drawImage(bitmap, 0, 0, width, height);
      return { bytes: await encode(canvas, screenshotMime[format]), width, height, format };
    };
    const fit = await shrinkUntilFits(detectImageFormat(source), render);
    const uri = URL.createObjectURL(new Blob([fit.bytes as BlobPart], { type: screenshotMime[fit.format] }));
    return { bytes: fit.bytes, width: fit.width, height: fit.height, uri };
  } finally {
    bitmap.close();
    canvas.width = 0;
    canvas.height = 0;
  }
}
