// The export archive's zip codec: fflate writes and inflates, and this module checks what fflate
// does not: every entry's CRC-32 against the central directory, so that a damaged archive is
// refused instead of importing wrong bytes.
import { unzipSync, zipSync, type Zippable } from "fflate";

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

const EOCD_SIGNATURE = 0x06054b50;
const CENTRAL_SIGNATURE = 0x02014b50;
const EOCD_SIZE = 22;

function corrupt(why: string): never {
  throw new Error(`Invalid export file: ${why}`);
}

/** Entry name -> CRC-32 as the central directory records it. */
function centralCrcs(zip: Uint8Array): Map<string, number> {
  const view = new DataView(zip.buffer, zip.byteOffset, zip.byteLength);
  let eocd = -1;
  // The end record sits at the end, followed by a comment of at most 65,535 bytes.
  for (let at = zip.length - EOCD_SIZE; at >= Math.max(0, zip.length - EOCD_SIZE - 0xffff); at--) {
    if (view.getUint32(at, true) === EOCD_SIGNATURE) {
      eocd = at;
      break;
    }
  }
  if (eocd < 0) corrupt("not a zip archive");
  const count = view.getUint16(eocd + 10, true);
  let at = view.getUint32(eocd + 16, true);
  const names = new TextDecoder();
  const crcs = new Map<string, number>();
  for (let i = 0; i < count; i++) {
    if (at + 46 > zip.length || view.getUint32(at, true) !== CENTRAL_SIGNATURE) {
      corrupt("damaged central directory");
    }
    const nameLength = view.getUint16(at + 28, true);
    const extraLength = view.getUint16(at + 30, true);
    const commentLength = view.getUint16(at + 32, true);
    const name = names.decode(zip.subarray(at + 46, at + 46 + nameLength));
    crcs.set(name, view.getUint32(at + 16, true));
    at += 46 + nameLength + extraLength + commentLength;
  }
  return crcs;
}

/** Every entry of the archive, stored or DEFLATE-compressed, each checked against its CRC-32. */
export function readZip(zip: Uint8Array): Map<string, Uint8Array> {
  const crcs = centralCrcs(zip);
  const unzipped = unzipSync(zip);
  const entries = new Map<string, Uint8Array>();
  for (const [name, bytes] of Object.entries(unzipped)) {
    const expected = crcs.get(name);
    if (expected === undefined || crc32(bytes) !== expected) corrupt(`checksum mismatch in ${name}`);
    entries.set(name, bytes);
  }
  return entries;
}
