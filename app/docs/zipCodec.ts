// The export archive's zip writer (fflate) and the CRC-32 that the reader (`zipReader.ts`) checks
// every entry against, since fflate never does.
import { zipSync, type Zippable } from "fflate";

const CRC_TABLE = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

export function crc32(bytes: Uint8Array): number {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]!) & 0xff]! ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

/** Writes the entries in the map's order, DEFLATE level 6, the time of writing, no comments or extras. */
export function writeZip(entries: ReadonlyMap<string, Uint8Array>, now: Date = new Date()): Uint8Array {
  const zippable: Zippable = {};
  for (const [name, bytes] of entries) zippable[name] = [bytes, { level: 6, mtime: now }];
  return zipSync(zippable);
}
