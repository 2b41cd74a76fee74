// Picked and pasted image files as composer attachments: the bytes as they are, a preview URL over
// them and the natural size when the engine can decode them.
import type { ComposeAttachment } from "../../stores/files/composeAttachment";
import { imageMimeOf, pickImageFiles } from "./imageFiles";

export interface ImageSize {
  width: number;
  height: number;
}

/** The natural size of the image at `url`; undefined when it does not load or decode. */
export function measureImage(url: string): Promise<ImageSize | undefined> {
  return new Promise((resolve) => {
    const image = new Image();
    image.onload = () => resolve({ width: image.naturalWidth, height: image.naturalHeight });
    image.onerror = () => resolve(undefined);
    image.src = url;
  });
}

async function attachment(name: string, mimeType: string, data: Uint8Array): Promise<ComposeAttachment> {
  const previewUrl = URL.createObjectURL(new Blob([data as BlobPart], { type: mimeType }));
  const size = await measureImage(previewUrl);
  return { name, mimeType, data, previewUrl, ...size };
}

/** The images the user picks in the host's dialog; none when it is cancelled. */
export async function pickImageAttachments(): Promise<ComposeAttachment[]> {
  const made: ComposeAttachment[] = [];
  for (const file of await pickImageFiles()) {
    made.push(await attachment(file.name, imageMimeOf(file.name), file.data));
  }
  return made;
}

/** The name of a pasted image that comes without one. */
export const pastedImageName = "pasted-image";

/** The clipboard's image as the host read it (PNG), as a pasted attachment. */
export function clipboardImageAttachment(png: Uint8Array): Promise<ComposeAttachment> {
  return attachment(pastedImageName, "image/png", png);
}

/** Turns pasted files into attachments, in order, and hands over the list when it is not empty. */
export async function readPastedImages(
  files: readonly File[],
  onImages: (attachments: ComposeAttachment[]) => void,
): Promise<void> {
  const made: ComposeAttachment[] = [];
  for (const file of files) {
    const data = new Uint8Array(await file.arrayBuffer());
    made.push(await attachment(file.name || pastedImageName, file.type, data));
  }
  if (made.length > 0) onImages(made);
}
