// An attachment image as PNG for the clipboard, which takes no other image type everywhere.
type Decoded = { source: CanvasImageSource; width: number; height: number; release(): void };

/** The URL's bytes, or null when the page may not fetch it (the policy admits only images there). */
async function fetchBlob(url: string): Promise<Blob | null> {
  let response: Response;
  try {
    response = await fetch(url);
  } catch {
    return null;
  }
  if (!response.ok) throw new Error(`image fetch failed: ${response.status}`);
  return response.blob();
}

async function decode(url: string, blob: Blob | null): Promise<Decoded> {
  if (blob !== null) {
    const bitmap = await createImageBitmap(blob);
    return { source: bitmap, width: bitmap.width, height: bitmap.height, release: () => bitmap.close() };
  }
  const image = new Image();
  image.src = url;
  try {
    await image.decode();
  } catch (error) {
    image.src = "";
    throw error;
  }
  return {
    source: image,
    width: image.naturalWidth,
    height: image.naturalHeight,
    release: () => void (image.src = ""),
  };
}

function encodePng(canvas: HTMLCanvasElement): Promise<Blob> {
  return new Promise((resolve, reject) =>
    canvas.toBlob((png) => (png ? resolve(png) : reject(new Error("toBlob failed"))), "image/png"),
  );
}

/** The image at `url` as a PNG blob: a PNG as it is, anything else drawn at its own size and encoded. */
export async function toPngBlob(url: string): Promise<Blob> {
  const blob = await fetchBlob(url);
  if (blob?.type === "image/png") return blob;
  const decoded = await decode(url, blob);
  const canvas = document.createElement("canvas");
  try {
    canvas.width = decoded.width;
    canvas.height = decoded.height;
    const context = canvas.getContext("2d");
    if (context === null) throw new Error("no 2d context");
    context.drawImage(decoded.source, 0, 0);
    return await encodePng(canvas);
  } finally {
    decoded.release();
    // A canvas of no size gives its pixel memory back at once.
    canvas.width = 0;
    canvas.height = 0;
  }
}

/**
 * Writes the image as one "image/png" clipboard item. The item gets the PNG still being made, so
 * the write starts inside the user's gesture and waits for it (WebKitGTK refuses a later write).
 */
export function copyImageToClipboard(url: string): Promise<void> {
  return navigator.clipboard.write([new ClipboardItem({ "image/png": toPngBlob(url) })]);
}
