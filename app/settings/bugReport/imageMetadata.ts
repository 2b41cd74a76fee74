// The encoded image without the metadata its format can carry.
import { stripJpegMetadata } from "./jpegStrip";
import { stripPngMetadata } from "./pngStrip";
import { detectImageFormat } from "./screenshot";

export function stripImageMetadata(bytes: Uint8Array): Uint8Array {
  switch (detectImageFormat(bytes)) {
    case "png":
      return stripPngMetadata(bytes);
    case "jpeg":
      return stripJpegMetadata(bytes);
    default:
      throw new Error("Not a PNG or JPEG image");
  }
}
