// Drops a JPEG's metadata segments (EXIF and XMP, comments, every APPn that is not JFIF, ICC or
// Adobe colour information); tables, frames and scans are copied unchanged.
import { joinBytes } from "../../crypto/bytes";

const startsWith = (payload: Uint8Array, prefix: readonly number[]) =>
  payload.length >= prefix.length && prefix.every((b, i) => payload[i] === b);
const ascii = (text: string) => [...text].map((c) => c.charCodeAt(0));

const jfif = [...ascii("JFIF"), 0];
const iccProfile = [...ascii("ICC_PROFILE"), 0];
const adobe = ascii("Adobe");

/** Whether a segment of this marker with this payload (after its length) stays. */
export function keepJpegSegment(marker: number, payload: Uint8Array): boolean {
  if (marker === 0xfe) return false; // COM
  if (marker < 0xe0 || marker > 0xef) return true;
  if (marker === 0xe0) return startsWith(payload, jfif);
  if (marker === 0xe2) return startsWith(payload, iccProfile);
  if (marker === 0xee) return startsWith(payload, adobe);
  return false;
}

/** Where the entropy-coded data that starts at `from` ends: the next real marker. */
export function findScanEnd(bytes: Uint8Array, from: number): number {
  for (let i = from; i + 1 < bytes.length; i++) {
    if (bytes[i] !== 0xff) continue;
    const next = bytes[i + 1]!;
    // Stuffed zero bytes, fill bytes and restart markers belong to the scan.
    if (next !== 0x00 && next !== 0xff && (next < 0xd0 || next > 0xd7)) return i;
  }
  throw new Error("Malformed JPEG: scan data runs past the end");
}

export function stripJpegMetadata(bytes: Uint8Array): Uint8Array {
  const kept: Uint8Array[] = [bytes.subarray(0, 2)];
  let pos = 2;
  for (;;) {
    if (bytes.length - pos < 2) throw new Error("Malformed JPEG: missing end of image");
    if (bytes[pos] !== 0xff) throw new Error("Malformed JPEG: expected a marker");
    const marker = bytes[pos + 1]!;
    if (marker === 0xff) {
      pos += 1; // a fill byte, not copied
      continue;
    }
    if (marker === 0xd9) {
      kept.push(Uint8Array.of(0xff, 0xd9));
      return joinBytes(kept);
    }
    if (bytes.length - pos < 4) throw new Error("Malformed JPEG: truncated segment header");
    let end = pos + 2 + ((bytes[pos + 2]! << 8) | bytes[pos + 3]!);
    if (end > bytes.length) throw new Error("Malformed JPEG: truncated segment");
    if (marker === 0xda) end = findScanEnd(bytes, end);
    if (keepJpegSegment(marker, bytes.subarray(pos + 4, end))) kept.push(bytes.subarray(pos, end));
    pos = end;
  }
}
