// How an attachment's bytes are stored: as they are, or as raw DEFLATE when that is strictly
// shorter. Reading refuses output beyond a fixed cap, since a project member could otherwise hand
// this device a small file that inflates until memory runs out.
import { deflateSync, Inflate } from "fflate";
import { joinBytes } from "../../crypto/bytes";

/** Raw DEFLATE (no zlib or gzip wrapper). */
export const CODEC_DEFLATE = 1;
/** The lowest application version that reads codec 1. */
export const DEFLATE_MIN_VERSION = "0.4.0";
/** The most bytes a stored attachment may inflate to (far above any image a note holds). */
export const MAX_INFLATED_BYTES = 1024 * 1024 * 1024;

// DEFLATE expands at most about 1032 to 1, so no single push of this much input can produce much more
// than a megabyte before the count is checked.
const INPUT_CHUNK = 1024;

export interface CompressedAttachment {
  bytes: Uint8Array;
  /** Absent when the bytes are stored as they are. */
  c?: number;
  m?: string;
}

export function compressAttachment(bytes: Uint8Array): CompressedAttachment {
  const deflated = deflateSync(bytes, { level: 6 });
  if (deflated.length < bytes.length) return { bytes: deflated, c: CODEC_DEFLATE, m: DEFLATE_MIN_VERSION };
  return { bytes };
}

export function decompressAttachment(
  bytes: Uint8Array,
  codec: number | null | undefined,
  maxBytes = MAX_INFLATED_BYTES,
): Uint8Array {
  if (codec === undefined || codec === null) return bytes;
  if (codec !== CODEC_DEFLATE) throw new Error(`Unknown attachment compression codec: ${codec}`);
  return inflateBounded(bytes, maxBytes);
}

function inflateBounded(bytes: Uint8Array, maxBytes: number): Uint8Array {
  const chunks: Uint8Array[] = [];
  let total = 0;
  const inflater = new Inflate((chunk) => {
    total += chunk.length;
    if (total > maxBytes) throw new Error(`Attachment inflates beyond ${maxBytes} bytes`);
    chunks.push(chunk);
  });
  for (let at = 0; at < bytes.length; at += INPUT_CHUNK) {
    const end = Math.min(at + INPUT_CHUNK, bytes.length);
    inflater.push(bytes.subarray(at, end), end === bytes.length);
  }
  if (bytes.length === 0) inflater.push(bytes, true);
  return joinBytes(chunks);
}
