// Reads a zip archive entry by entry. The central directory is checked whole before any entry is
// inflated: names are unique, every entry's bytes lie inside the archive and no two entries share
// bytes, so the archive cannot expand beyond what its entries declare. Each entry is then inflated
// on its own, only when asked for, never past its declared size, and checked against its CRC-32
// (fflate never checks it): memory stays bounded by the largest entry, not by the sum, and the
// work of inflating by what the entries' data can hold.
import { inflateSync } from "fflate";
import { errorMessage } from "../api/errors";
import { crc32 } from "./zipCodec";

const EOCD_SIGNATURE = 0x06054b50;
const CENTRAL_SIGNATURE = 0x02014b50;
const LOCAL_SIGNATURE = 0x04034b50;
const EOCD_SIZE = 22;
const CENTRAL_SIZE = 46;
const LOCAL_SIZE = 30;
const STORED = 0;
const DEFLATE = 8;
const ENCRYPTED = 1;
const ZIP64_MARK = 0xffffffff;
// DEFLATE writes at least two bits for a copy of at most 258 bytes: no stream expands further.
const MAX_DEFLATE_RATIO = 1032;

export function invalidArchive(why: string): Error {
  return new Error(`Invalid export file: ${why}`);
}

interface ZipEntry {
  name: string;
  method: number;
  crc: number;
  compressedSize: number;
  size: number;
  headerOffset: number;
  dataStart: number;
}

/** The entries of an archive by name; `get` inflates and checks the entry anew on every call. */
export class ZipEntries implements Iterable<[string, Uint8Array]> {
  constructor(
    private readonly zip: Uint8Array,
    private readonly entries: ReadonlyMap<string, ZipEntry>,
  ) {}

  get names(): string[] {
    return [...this.entries.keys()];
  }

  has(name: string): boolean {
    return this.entries.has(name);
  }

  /** The uncompressed size the central directory declares for the entry. */
  declaredSize(name: string): number | undefined {
    return this.entries.get(name)?.size;
  }

  get(name: string): Uint8Array | undefined {
    const entry = this.entries.get(name);
    return entry && readEntry(this.zip, entry);
  }

  /** Inflates and checks every entry, one at a time, keeping none. */
  verifyAll(): void {
    for (const entry of this.entries.values()) readEntry(this.zip, entry);
  }

  *[Symbol.iterator](): Iterator<[string, Uint8Array]> {
    for (const entry of this.entries.values()) yield [entry.name, readEntry(this.zip, entry)];
  }
}

function findEnd(zip: Uint8Array, view: DataView): number {
  // The end record sits at the end, followed by a comment of at most 65,535 bytes.
  for (let at = zip.length - EOCD_SIZE; at >= Math.max(0, zip.length - EOCD_SIZE - 0xffff); at--) {
    if (view.getUint32(at, true) === EOCD_SIGNATURE) return at;
  }
  throw invalidArchive("not a zip archive");
}

/** Indexes the archive's entries; refuses a directory that names, places or sizes them unsoundly. */
export function readZip(zip: Uint8Array): ZipEntries {
  const view = new DataView(zip.buffer, zip.byteOffset, zip.byteLength);
  const eocd = findEnd(zip, view);
  const count = view.getUint16(eocd + 10, true);
  const directorySize = view.getUint32(eocd + 12, true);
  const directoryStart = view.getUint32(eocd + 16, true);
  if (directoryStart === ZIP64_MARK || directoryStart + directorySize > eocd) {
    throw invalidArchive("damaged central directory");
  }
  const names = new TextDecoder();
  const entries = new Map<string, ZipEntry>();
  let at = directoryStart;
  for (let i = 0; i < count; i++) {
    if (at + CENTRAL_SIZE > eocd || view.getUint32(at, true) !== CENTRAL_SIGNATURE) {
      throw invalidArchive("damaged central directory");
    }
    const nameLength = view.getUint16(at + 28, true);
    const nameEnd = at + CENTRAL_SIZE + nameLength;
    if (nameEnd > eocd) throw invalidArchive("damaged central directory");
    const name = names.decode(zip.subarray(at + CENTRAL_SIZE, nameEnd));
    if (entries.has(name)) throw invalidArchive(`duplicate entry ${name}`);
    const entry = centralEntry(zip, view, at, name, directoryStart);
    entries.set(name, entry);
    at = nameEnd + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
  }
  checkNoOverlap([...entries.values()]);
  return new ZipEntries(zip, entries);
}

function centralEntry(
  zip: Uint8Array,
  view: DataView,
  at: number,
  name: string,
  dataLimit: number,
): ZipEntry {
  const flags = view.getUint16(at + 8, true);
  const method = view.getUint16(at + 10, true);
  const compressedSize = view.getUint32(at + 20, true);
  const size = view.getUint32(at + 24, true);
  const headerOffset = view.getUint32(at + 42, true);
  if (flags & ENCRYPTED) throw invalidArchive(`encrypted entry ${name}`);
  if (method !== STORED && method !== DEFLATE) {
    throw invalidArchive(`unsupported compression method ${method} in ${name}`);
  }
  if (compressedSize === ZIP64_MARK || size === ZIP64_MARK || headerOffset === ZIP64_MARK) {
    throw invalidArchive(`zip64 entry ${name}`);
  }
  if (method === STORED && compressedSize !== size) throw invalidArchive(`size mismatch in ${name}`);
  if (headerOffset + LOCAL_SIZE > dataLimit || view.getUint32(headerOffset, true) !== LOCAL_SIGNATURE) {
    throw invalidArchive(`damaged local header of ${name}`);
  }
  const dataStart =
    headerOffset +
    LOCAL_SIZE +
    view.getUint16(headerOffset + 26, true) +
    view.getUint16(headerOffset + 28, true);
  if (dataStart + compressedSize > dataLimit || dataStart + compressedSize > zip.length) {
    throw invalidArchive(`entry ${name} runs past its bounds`);
  }
  return { name, method, crc: view.getUint32(at + 16, true), compressedSize, size, headerOffset, dataStart };
}

function checkNoOverlap(entries: ZipEntry[]): void {
  entries.sort((a, b) => a.headerOffset - b.headerOffset);
  for (let i = 1; i < entries.length; i++) {
    const before = entries[i - 1]!;
    const entry = entries[i]!;
    if (before.dataStart + before.compressedSize > entry.headerOffset) {
      throw invalidArchive(`overlapping entries ${before.name} and ${entry.name}`);
    }
  }
}

function readEntry(zip: Uint8Array, entry: ZipEntry): Uint8Array {
  const data = zip.subarray(entry.dataStart, entry.dataStart + entry.compressedSize);
  const bytes = entry.method === STORED ? data.slice() : inflateBounded(data, entry);
  if (crc32(bytes) !== entry.crc) throw invalidArchive(`checksum mismatch in ${entry.name}`);
  return bytes;
}

function inflateBounded(data: Uint8Array, entry: ZipEntry): Uint8Array {
  if (entry.size > data.length * MAX_DEFLATE_RATIO + 1024) {
    throw invalidArchive(`entry ${entry.name} declares more than its data can inflate to`);
  }
  // One byte more than declared shows an entry that runs on; fflate drops what does not fit, so
  // memory never grows past the declared size however long the stream runs.
  const out = new Uint8Array(entry.size + 1);
  let inflated: Uint8Array;
  try {
    inflated = inflateSync(data, { out });
  } catch (err) {
    throw invalidArchive(`damaged entry ${entry.name} (${errorMessage(err)})`);
  }
  if (inflated.length > entry.size)
    throw invalidArchive(`entry ${entry.name} inflates past its declared size`);
  if (inflated.length < entry.size)
    throw invalidArchive(`entry ${entry.name} is shorter than its declared size`);
  return out.subarray(0, entry.size);
}
