// Shrinking in the host, as the application's window does it: the page's own way spends most of its
// time getting a large picture's bytes to the engine's decoder (through its network process, twice),
// while the host gets them once and decodes, draws and encodes natively. The host walks the ladder
// and stops each encoding as soon as it passes the limit; what it writes carries no metadata, so
// the encoded size is the stripped size it judges by. The winning bytes are still stripped here.
import { invoke } from "../../host/invoke";
import { stripImageMetadata } from "./imageMetadata";
import {
  detectImageFormat,
  screenshotJpegQuality,
  screenshotMime,
  ScreenshotTooLargeError,
  type Screenshot,
} from "./screenshot";
import { shrinkSteps } from "./shrinkLadder";

/**
 * `source` shrunk by `plugin:image|shrink`. `maxBytes` lowers the host's limit, the bug report's,
 * for tests that reach a step's boundary with small pictures.
 */
export async function shrinkInHost(source: Uint8Array, maxBytes?: number): Promise<Screenshot> {
  const options = {
    steps: shrinkSteps(detectImageFormat(source)),
    quality: screenshotJpegQuality,
    ...(maxBytes === undefined ? {} : { maxBytes }),
  };
  const reply = await invoke<Uint8Array | null>("plugin:image|shrink", source, {
    headers: { options: JSON.stringify(options) },
  });
  if (reply === null) throw new ScreenshotTooLargeError();
  // The size first, then the file.
  const size = new DataView(reply.buffer, reply.byteOffset, 8);
  const bytes = stripImageMetadata(reply.subarray(8));
  const uri = URL.createObjectURL(
    new Blob([bytes as BlobPart], { type: screenshotMime[detectImageFormat(bytes)!] }),
  );
  return { bytes, width: size.getUint32(0), height: size.getUint32(4), uri };
}

export const hostShrinkScreenshot = (source: Uint8Array) => shrinkInHost(source);
