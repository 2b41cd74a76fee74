// The screenshot bench's 24-megapixel sources, drawn with the engine's own canvas: a screen of
// panels and text, and a photograph-like picture of soft gradients and grain, each as a PNG.
const width = 6000;
const height = 4000;

function screen(c: CanvasRenderingContext2D): void {
  c.fillStyle = "#f4f4f6";
  c.fillRect(0, 0, width, height);
  for (let y = 0; y < height; y += 500) {
    for (let x = 0; x < width; x += 1500) {
      c.fillStyle = (x + y) % 1000 === 0 ? "#ffffff" : "#e6ecf5";
      c.fillRect(x + 20, y + 20, 1460, 460);
      c.fillStyle = "#1d2433";
      c.font = "28px sans-serif";
      for (let line = 0; line < 10; line++)
        c.fillText(
          `Line ${line} of a note about the weekly meeting at ${x},${y}`,
          x + 50,
          y + 70 + line * 40,
        );
    }
  }
}

function photo(c: CanvasRenderingContext2D): void {
  const gradient = c.createLinearGradient(0, 0, width, height);
  gradient.addColorStop(0, "#203a60");
  gradient.addColorStop(0.5, "#c08a50");
  gradient.addColorStop(1, "#2e5c38");
  c.fillStyle = gradient;
  c.fillRect(0, 0, width, height);
  const image = c.getImageData(0, 0, width, height);
  let seed = 7;
  for (let i = 0; i < image.data.length; i += 4) {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    const grain = ((seed >>> 24) & 31) - 16;
    image.data[i] = image.data[i]! + grain;
    image.data[i + 1] = image.data[i + 1]! + grain;
    image.data[i + 2] = image.data[i + 2]! + grain;
  }
  c.putImageData(image, 0, 0);
}

const sources: Record<string, Promise<Uint8Array> | undefined> = {};

export function source(kind: string): Promise<Uint8Array> {
  sources[kind] ??= (async () => {
    const canvas = document.createElement("canvas");
    canvas.width = width;
    canvas.height = height;
    (kind === "photo" ? photo : screen)(canvas.getContext("2d")!);
    const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, "image/png"));
    canvas.width = 0;
    return new Uint8Array(await blob!.arrayBuffer());
  })();
  return sources[kind];
}
