// Drops a PNG's metadata chunks (text, time stamps, EXIF, everything ancillary that is not about
// colour, transparency or density) and anything after IEND; kept chunks are copied unchanged.
import { joinBytes } from "../../crypto/bytes";
import { keptPngChunks } from "./screenshot";

function chunkType(bytes: Uint8Array, at: number): string {
  return String.fromCharCode(bytes[at]!, bytes[at + 1]!, bytes[at + 2]!, bytes[at + 3]!);
}

export function stripPngMetadata(bytes: Uint8Array): Uint8Array {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const kept: Uint8Array[] = [bytes.subarray(0, 8)];
  let pos = 8;
  for (;;) {
    if (bytes.length - pos < 8) throw new Error("Malformed PNG: truncated chunk header");
    const end = pos + 12 + view.getUint32(pos);
    if (end > bytes.length) throw new Error("Malformed PNG: truncated chunk");
    const type = chunkType(bytes, pos + 4);
    // An upper-case first letter marks a critical chunk.
    if (type.charCodeAt(0) < 97 || keptPngChunks.has(type)) kept.push(bytes.subarray(pos, end));
    if (type === "IEND") return joinBytes(kept);
    pos = end;
  }
}
