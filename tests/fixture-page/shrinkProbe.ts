// What the screenshot tests run inside an engine: images made with the engine's own canvas (or by
// hand, for a GIF), shrunk by the product's code (the page's own way, or the host's), and what came
// out.
import { joinBytes } from "../../app/crypto/bytes";
import { detectImageFormat, type Screenshot } from "../../app/settings/bugReport/screenshot";
import { shrinkScreenshot } from "../../app/settings/bugReport/shrinkScreenshot";

async function canvasPng(width: number, height: number, draw: (c: CanvasRenderingContext2D) => void) {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  draw(canvas.getContext("2d")!);
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
  return new Uint8Array(await blob!.arrayBuffer());
}

/** Opaque noise from a fixed seed: it barely compresses. */
function noisePng(width: number, height: number) {
  return canvasPng(width, height, (c) => {
    const image = c.createImageData(width, height);
    let seed = 12345;
    for (let i = 0; i < image.data.length; i++) {
      seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
      image.data[i] = (i & 3) === 3 ? 255 : seed >>> 24;
    }
    c.putImageData(image, 0, 0);
  });
}

const be32 = (n: number) => Uint8Array.of(n >>> 24, (n >>> 16) & 255, (n >>> 8) & 255, n & 255);

/** The PNG with a text chunk after its header (no CRC check: the decoders skip ancillary chunks). */
function withTextChunk(png: Uint8Array) {
  const text = new TextEncoder().encode("Comment\0taken on the user's machine");
  const chunk = joinBytes([be32(text.length), new TextEncoder().encode("tEXt"), text, be32(0)]);
  return joinBytes([png.subarray(0, 33), chunk, png.subarray(33)]);
}

/**
 * A 16 x 16 GIF: the left half opaque red, the right half transparent. Written without
 * compression: a clear code after every two pixels keeps every code 3 bits wide.
 */
function halfClearGif(): Uint8Array {
  const codes: number[] = [];
  for (let i = 0; i < 256; i += 2) {
    const x = i % 16;
    codes.push(4, x < 8 ? 0 : 1, x + 1 < 8 ? 0 : 1);
  }
  codes.push(5);
  const packed: number[] = [];
  let bits = 0;
  let count = 0;
  for (const code of codes) {
    bits |= code << count;
    count += 3;
    while (count >= 8) {
      packed.push(bits & 255);
      bits >>= 8;
      count -= 8;
    }
  }
  if (count > 0) packed.push(bits & 255);
  const blocks: number[] = [];
  for (let i = 0; i < packed.length; i += 255) {
    const block = packed.slice(i, i + 255);
    blocks.push(block.length, ...block);
  }
  return Uint8Array.of(
    ...new TextEncoder().encode("GIF89a"),
    16, 0, 16, 0, 0x80, 0, 0, // screen 16 x 16, a global table of two colours
    255, 0, 0, 0, 0, 0, // red, black
    0x21, 0xf9, 4, 1, 0, 0, 1, 0, // graphic control: colour 1 is transparent
    0x2c, 0, 0, 0, 0, 16, 0, 16, 0, 0, // the image
    2, ...blocks, 0,
    0x3b,
  ); // prettier-ignore
}

function pngChunkTypes(bytes: Uint8Array): string[] {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const types: string[] = [];
  for (let pos = 8; pos + 8 <= bytes.length; pos += 12 + view.getUint32(pos)) {
    types.push(String.fromCharCode(...bytes.subarray(pos + 4, pos + 8)));
  }
  return types;
}

function jpegMarkers(bytes: Uint8Array): number[] {
  const markers: number[] = [];
  for (let pos = 2; pos + 4 <= bytes.length && bytes[pos] === 0xff;) {
    const marker = bytes[pos + 1]!;
    markers.push(marker);
    if (marker === 0xda || marker === 0xd9) break;
    pos += 2 + ((bytes[pos + 2]! << 8) | bytes[pos + 3]!);
  }
  return markers;
}

async function pixels(bytes: Uint8Array, points: [number, number][]) {
  const bitmap = await createImageBitmap(new Blob([bytes as BlobPart]));
  const canvas = document.createElement("canvas");
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  const c = canvas.getContext("2d")!;
  c.drawImage(bitmap, 0, 0);
  return points.map(([x, y]) => [...c.getImageData(x, y, 1, 1).data]);
}

/** Whether the display URL shows an image of the given size. */
function showsImage(uri: string): Promise<[number, number]> {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve([img.naturalWidth, img.naturalHeight]);
    img.onerror = () => reject(new Error("the display URL does not load"));
    img.src = uri;
  });
}

export interface ShrinkResult {
  sourceBytes: number;
  bytes: number;
  width: number;
  height: number;
  format: string | null;
  pngChunks: string[];
  jpegMarkers: number[];
  shown: [number, number];
  /** RGBA at the probed points. */
  pixels: number[][];
}

/** A large picture that compresses well: pale panels with lines of text. */
function panelsPng(width: number, height: number) {
  return canvasPng(width, height, (c) => {
    c.fillStyle = "#f4f4f6";
    c.fillRect(0, 0, width, height);
    c.font = "24px sans-serif";
    for (let y = 0; y < height; y += 300) {
      c.fillStyle = "#e6ecf5";
      c.fillRect(20, y + 20, width - 40, 260);
      c.fillStyle = "#1d2433";
      for (let line = 0; line < 6; line++)
        c.fillText(`Line ${line} of a panel at ${y}`, 40, y + 60 + line * 36);
    }
  });
}

const sources: Record<string, () => Promise<{ bytes: Uint8Array; points: [number, number][] }>> = {
  noise: async () => ({ bytes: withTextChunk(await noisePng(1600, 1200)), points: [] }),
  "large-noise": async () => ({ bytes: await noisePng(2400, 1800), points: [] }),
  // The page's background and a panel.
  "large-panels": async () => ({ bytes: await panelsPng(2400, 1800), points: [[10, 10], [30, 30]] }), // prettier-ignore
  gif: async () => ({ bytes: halfClearGif(), points: [[2, 8], [13, 8]] }), // prettier-ignore
  dot: async () => ({
    bytes: await canvasPng(1, 1, (c) => c.fillRect(0, 0, 1, 1)),
    points: [[0, 0]],
  }),
};

type Shrink = (bytes: Uint8Array) => Promise<Screenshot>;

/** The probe for the sources by name, shrunk by `shrink`. */
export function makeShrinkProbe(shrink: Shrink) {
  return async (name: string): Promise<ShrinkResult> => {
    const source = await sources[name]!();
    const shot = await shrink(source.bytes);
    const format = detectImageFormat(shot.bytes);
    return {
      sourceBytes: source.bytes.length,
      bytes: shot.bytes.length,
      width: shot.width,
      height: shot.height,
      format,
      pngChunks: format === "png" ? pngChunkTypes(shot.bytes) : [],
      jpegMarkers: format === "jpeg" ? jpegMarkers(shot.bytes) : [],
      shown: await showsImage(shot.uri),
      pixels: await pixels(shot.bytes, source.points),
    };
  };
}

declare global {
  interface Window {
    shrinkProbe?: (name: string) => Promise<ShrinkResult>;
  }
}

export function ShrinkProbeFixture() {
  window.shrinkProbe = makeShrinkProbe(shrinkScreenshot);
  return null;
}
