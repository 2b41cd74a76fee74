// One shrink as the screenshot bench reports it: the time from the bytes in the page to the
// screenshot returned, and what came out.
import type { Screenshot } from "../../app/settings/bugReport/screenshot";

export async function timedShrink(bytes: Uint8Array, shrink: (source: Uint8Array) => Promise<Screenshot>) {
  const t0 = performance.now();
  const shot = await shrink(bytes);
  const ms = performance.now() - t0;
  URL.revokeObjectURL(shot.uri);
  return {
    ms,
    sourceBytes: bytes.length,
    bytes: shot.bytes.length,
    width: shot.width,
    height: shot.height,
    format: shot.bytes[0] === 0x89 ? "png" : "jpeg",
  };
}
