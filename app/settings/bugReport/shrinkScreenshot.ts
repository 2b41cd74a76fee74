// Turns any picked or pasted image into a screenshot that may be sent: decoded once, re-encoded
// down the ladder, stripped. The source bytes themselves are never sent, even when they would fit
// as they are. A large step is first judged by a sample: bands across the whole picture at the
// step's size, encoded alone; a step whose sample says it is far too large is passed over, so a big
// picture costs no full encodings that cannot fit. Where the source's size says the larger steps
// are far too large, the smallest of them is judged first and, when it is, stands for them all.
//
// In WebKitGTK every fresh surface of a large picture costs about as much as the decoding itself
// (a new buffer, written once), and a blob's bytes come back through the network process slowly.
// So the steps draw from the decoded image element itself (an ImageBitmap would be one more
// full-size surface, and only a full-size step needs one), and encodings are read as data URLs.
// A PNG sample, the slowest to encode, is encoded band by band, on worker threads where it is large;
// JPEG samples are cheap and encoded here, whole (a band alone would be mostly block padding).
import {
  detectImageFormat,
  pngSize,
  screenshotJpegQuality,
  screenshotMime,
  type ImageFormat,
  type Screenshot,
  type ShrinkStep,
} from "./screenshot";
import { createSampleEncoder, type SampleEncoder } from "./sampleEncoder";
import { likelyFirstStep, shrinkUntilFits, type EstimateStep, type RenderStep } from "./shrinkLadder";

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

/** The canvas encoded as `mime`, in base64; an encoder that yields nothing (or another format) fails. */
function encodeBase64(canvas: HTMLCanvasElement, mime: string): string {
  const url = canvas.toDataURL(mime, screenshotJpegQuality);
  const prefix = `data:${mime};base64,`;
  if (!url.startsWith(prefix)) throw new Error("toBlob failed");
  return url.slice(prefix.length);
}

const encode = (canvas: HTMLCanvasElement, mime: string) => fromBase64(encodeBase64(canvas, mime));

/** The length of the canvas's encoding as `mime`, without decoding it. */
function encodedSize(canvas: HTMLCanvasElement, mime: string): number {
  const text = encodeBase64(canvas, mime);
  const padding = text.endsWith("==") ? 2 : text.endsWith("=") ? 1 : 0;
  return (text.length / 4) * 3 - padding;
}

/** Steps of fewer pixels than this are encoded whole: judging them first would save little. */
export const sampledStepPixels = 4_000_000;
// The sample: this many bands, spread over the picture, together a 32nd of its rows.
const sampleBands = 8;
const sampledRowShare = 32;
/**
 * A PNG sample the source's size says comes to more than this is encoded on the workers; a smaller
 * one encodes here in less time than handing it over takes.
 */
const workerSampleBytes = 160 * 1024;
/** The PNG sample's likely size at `scale`, going by how well the source compressed. */
const likelySampleBytes = (sourceBytes: number, scale: number) =>
  (sourceBytes * scale * scale) / sampledRowShare;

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

/**
 * While the engine loads a large PNG's bytes (the longest wait of all), the surface of the JPEG
 * step likely rendered first is made ready: written once and encoded once, since in WebKitGTK a
 * fresh surface's first JPEG encoding costs about twice a later one. Rendering that step then
 * keeps the surface. A PNG step's surface is not prepared: a PNG that likely fits as it is
 * loads too fast to hide the work. A guess that fails costs only this.
 */
function prepareLikelyStep(
  canvas: HTMLCanvasElement,
  full: { width: number; height: number },
  likely: ShrinkStep,
) {
  if (likely.format !== "jpeg") return;
  try {
    surface(canvas, scaledSize(full.width, likely.scale), scaledSize(full.height, likely.scale), "jpeg");
    encodeBase64(canvas, screenshotMime.jpeg);
  } catch {
    // The step itself meets the same failure, or a header that lied costs nothing more.
  }
}

export async function shrinkScreenshot(source: Uint8Array): Promise<Screenshot> {
  const sourceUrl = URL.createObjectURL(new Blob([source as BlobPart]));
  const canvas = document.createElement("canvas");
  const sampleCanvas = document.createElement("canvas");
  let picture: HTMLImageElement | undefined;
  let encoder: SampleEncoder | undefined;
  try {
    const sourceFormat = detectImageFormat(source);
    const loading = load(sourceUrl);
    // Only a PNG source has PNG steps, and its header tells its size before the engine has read
    // it, so the workers start while it loads.
    const header = sourceFormat === "png" ? pngSize(source) : undefined;
    if (
      header &&
      header.width * header.height >= sampledStepPixels &&
      likelySampleBytes(source.length, 1) > workerSampleBytes
    )
      encoder = createSampleEncoder();
    const likely = likelyFirstStep(sourceFormat, source.length);
    if (header) prepareLikelyStep(canvas, header, likely);
    picture = await loading;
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
    const estimate: EstimateStep = async (scale, format) => {
      const width = scaledSize(fullWidth, scale);
      const height = scaledSize(fullHeight, scale);
      if (width * height < sampledStepPixels) return undefined;
      const band = Math.max(1, Math.floor(height / (sampleBands * sampledRowShare)));
      // Band i at the top of `context`: the rows of the picture the step would draw there, at the
      // step's scale.
      const drawBand = (context: CanvasRenderingContext2D, i: number, top: number) => {
        const sourceBand = (band * fullHeight) / height;
        const from = ((i + 0.5) * fullHeight) / sampleBands - sourceBand / 2;
        context.drawImage(image, 0, from, fullWidth, sourceBand, 0, top, width, band);
      };
      const bands = Array.from({ length: sampleBands }, (_, i) => i);
      const perRow = (bytes: number) => bytes / (band * sampleBands);
      const mime = screenshotMime[format];
      if (format === "jpeg") {
        const context = surface(sampleCanvas, width, band * sampleBands, format);
        for (const i of bands) drawBand(context, i, i * band);
        return perRow(encodedSize(sampleCanvas, mime)) * height;
      }
      // A PNG sample is encoded band by band, each band a picture of its own.
      const drawn = (i: number) => {
        drawBand(surface(sampleCanvas, width, band, format), i, 0);
        return sampleCanvas;
      };
      const onWorkers =
        encoder && likelySampleBytes(source.length, scale) > workerSampleBytes
          ? await encoder.sizes(
              // Each band taken from the canvas as it is drawn, before the next is drawn on it.
              await Promise.all(bands.map((i) => createImageBitmap(drawn(i)))),
              mime,
            )
          : undefined;
      // Here where the workers are not worth it, or failed.
      const sizes = onWorkers ?? bands.map((i) => encodedSize(drawn(i), mime));
      return perRow(sizes.reduce((a, b) => a + b, 0)) * height;
    };
    const fit = await shrinkUntilFits(sourceFormat, render, estimate, likely);
    const uri = URL.createObjectURL(new Blob([fit.bytes as BlobPart], { type: screenshotMime[fit.format] }));
    return { bytes: fit.bytes, width: fit.width, height: fit.height, uri };
  } finally {
    encoder?.close();
    // Lets the engine drop the decoded pixels now rather than when the element is collected.
    picture?.removeAttribute("src");
    URL.revokeObjectURL(sourceUrl);
    for (const c of [canvas, sampleCanvas]) {
      c.width = 0;
      c.height = 0;
    }
  }
}
