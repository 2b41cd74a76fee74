// Test support for the composer under happy-dom, which decodes no images and so never ends an
// image load: an image that fails at once takes its place (the engines measure real ones). Not
// part of the product.
import { afterAll, beforeAll, vi } from "vitest";

export function undecodedImages(): void {
  beforeAll(() => {
    const Base = window.Image;
    class UndecodedImage extends Base {
      override get src(): string {
        return super.src;
      }
      override set src(value: string) {
        super.src = value;
        setTimeout(() => this.dispatchEvent(new Event("error")));
      }
    }
    vi.stubGlobal("Image", UndecodedImage);
  });
  afterAll(() => {
    vi.unstubAllGlobals();
  });
}

/** A paste event as the engine hands it to the editor, with these files and this text. */
export function pasteEvent(files: readonly File[], text?: string): ClipboardEvent {
  const data = new DataTransfer();
  for (const file of files) data.items.add(file);
  if (text !== undefined) data.items.add(text, "text/plain");
  return new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true });
}
