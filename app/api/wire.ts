// The wire codec: every byte that goes to or comes from the server passes through here.
// Two layers: a CBOR writer/reader with a fixed configuration, and a normalisation layer that knows
// which member names carry ids (16-byte strings on the wire, UUID texts in the application) and
// makes large integers travel as 64-bit integers instead of floats.
// The build without code generation: the default one probes for it with \`new Function\` as it
// loads, which the page's policy refuses and reports on every start.
import { Decoder, Encoder } from "cbor-x/index-no-eval";
import { checkWireStructure } from "./wireStructure";

export type WireValue =
  WireRecord | WireValue[] | Uint8Array | string | number | bigint | boolean | null | undefined;

export interface WireRecord {
  [key: string]: WireValue;
}

/** Member names whose UUID text travels as 16 bytes. */
export const uuidKeys: ReadonlySet<string> = new Set([
  "id",
  "registration_id",
  "user_id",
  "session_id",
  "note_id",
  "project_id",
  "invitation_id",
  "attachment_id",
  "meta_note_id",
  "added_by",
  "invited_by",
  "invitee_user_id",
  "owner_user_id",
  "new_owner_id",
  "related_user_id",
  "created_by",
  "recipient_user_id",
  "wake_id",
]);

/** Member names whose value is a list of UUIDs, each element travelling as 16 bytes. */
export const uuidArrayKeys: ReadonlySet<string> = new Set([
  "project_ids",
  "invitation_ids",
  "note_ids",
  "attachments_added",
  "attachments_removed",
  "owed_rekeys",
]);

export const uuidPattern = /^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$/;

/** Raised for any input that is not exactly one well-formed CBOR item of the accepted kinds. */
export class WireDecodeError extends Error {
  override name = "WireDecodeError";
}

// Each hex digit's value by its character code, and where each byte's two digits start in the
// text (the dashes sit at 8, 13, 18 and 23): a push encodes thousands of ids, and a regex
// replace with a parseInt per byte was a visible part of it.
const DIGIT = new Uint8Array(128);
for (let i = 0; i < 16; i++) {
  const digit = i.toString(16);
  DIGIT[digit.charCodeAt(0)] = i;
  DIGIT[digit.toUpperCase().charCodeAt(0)] = i;
}
const BYTE_AT = [0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34];

/** Only called with texts that match `uuidPattern`. */
export function uuidToBytes(text: string): Uint8Array {
  const out = new Uint8Array(16);
  for (let i = 0; i < 16; i++) {
    const at = BYTE_AT[i]!;
    out[i] = (DIGIT[text.charCodeAt(at)]! << 4) | DIGIT[text.charCodeAt(at + 1)]!;
  }
  return out;
}

// The character codes of a UUID text, filled in place and made into one flat string at once: built
// by concatenation, each id was a chain of twenty pieces for the next hash to flatten (a pull page
// turns three ids an entry into text).
const HEX_CODES = Array.from({ length: 16 }, (_, i) => i.toString(16).charCodeAt(0));
const uuidCodes: number[] = new Array<number>(36).fill(0);
const DASH = 45;

export function uuidToString(bytes: Uint8Array): string {
  let at = 0;
  for (let i = 0; i < 16; i++) {
    const byte = bytes[i] ?? 0;
    uuidCodes[at++] = HEX_CODES[byte >> 4]!;
    uuidCodes[at++] = HEX_CODES[byte & 15]!;
    if (i === 3 || i === 5 || i === 7 || i === 9) uuidCodes[at++] = DASH;
  }
  return String.fromCharCode.apply(null, uuidCodes);
}

const INT32_MIN = -2147483648;
const UINT32_MAX = 4294967295;

function isRecord(value: unknown): value is WireRecord {
  if (typeof value !== "object" || value === null) return false;
  if (Array.isArray(value) || value instanceof Uint8Array) return false;
  const proto = Object.getPrototypeOf(value);
  return proto === Object.prototype || proto === null;
}

function isUuidText(value: unknown): value is string {
  return typeof value === "string" && uuidPattern.test(value);
}

export function toWire(value: WireValue, key?: string): WireValue {
  if (typeof value === "number") {
    if (Number.isInteger(value) && (value > UINT32_MAX || value < INT32_MIN)) return BigInt(value);
    return value;
  }
  if (typeof value === "string") {
    return key !== undefined && uuidKeys.has(key) && uuidPattern.test(value) ? uuidToBytes(value) : value;
  }
  if (value instanceof Uint8Array) return value;
  if (Array.isArray(value)) {
    if (key !== undefined && uuidArrayKeys.has(key)) {
      return value.map((el) => (isUuidText(el) ? uuidToBytes(el) : el));
    }
    return value.map((el) => toWire(el));
  }
  if (isRecord(value)) {
    const out: WireRecord = {};
    for (const name of Object.keys(value)) out[name] = toWire(value[name], name);
    return out;
  }
  return value;
}

export function fromWire(value: WireValue, key?: string): WireValue {
  if (value instanceof Uint8Array) {
    return value.length === 16 && key !== undefined && uuidKeys.has(key) ? uuidToString(value) : value;
  }
  if (Array.isArray(value)) {
    if (key !== undefined && uuidArrayKeys.has(key)) {
      return value.map((el) => (el instanceof Uint8Array && el.length === 16 ? uuidToString(el) : el));
    }
    return value.map((el) => fromWire(el));
  }
  if (isRecord(value)) {
    const out: WireRecord = {};
    for (const name of Object.keys(value)) out[name] = fromWire(value[name], name);
    return out;
  }
  return value;
}

// Records always get the 3-byte map header, byte arrays are written untagged, numbers outside the
// 32-bit range that are not bigints become 64-bit floats: the configuration the server expects.
const writer = new Encoder({ useRecords: false, tagUint8Array: false });
// `int64AsNumber` is missing from the library's type definitions; without it every 9-byte
// integer would come back as a bigint.
const reader = new Decoder({
  useRecords: false,
  mapsAsObjects: true,
  int64AsNumber: true,
} as ConstructorParameters<typeof Decoder>[0]);

// The writer would happily tag dates, maps, sets and class instances; none of those is a wire value.
function assertWireValue(value: unknown, depth: number): void {
  if (depth > 512) throw new TypeError("cborEncode: value nested too deeply");
  switch (typeof value) {
    case "string":
    case "number":
    case "bigint":
    case "boolean":
    case "undefined":
      return;
    case "object":
      if (value === null || value instanceof Uint8Array) return;
      if (Array.isArray(value)) {
        for (const el of value) assertWireValue(el, depth + 1);
        return;
      }
      if (isRecord(value)) {
        for (const name of Object.keys(value)) assertWireValue(value[name], depth + 1);
        return;
      }
      throw new TypeError(`cborEncode: unsupported value ${Object.prototype.toString.call(value)}`);
    default:
      throw new TypeError(`cborEncode: unsupported value of type ${typeof value}`);
  }
}

/** The configured CBOR writer alone, without the id and integer normalisation. */
export function cborEncode(value: WireValue): Uint8Array {
  assertWireValue(value, 0);
  // The writer hands out views into a buffer it reuses: copy before the next call overwrites it.
  return new Uint8Array(writer.encode(value));
}

// Byte strings come back as views into the decoded input, not copies: a pull page's envelopes are
// opened and dropped with the page, and ids are turned into text, so a copy of each would only be
// more garbage. A view keeps the whole input alive while it is held; the input must not be
// changed afterwards (the callers decode bytes that are theirs alone). Anything that is not a
// wire value is refused rather than handed on. With `ids`, the id members become UUID texts
// (as `fromWire` makes them), in place: the decoded records and lists are the reader's own.
function checkedValue(value: unknown, key: string | undefined, ids: boolean): WireValue {
  if (typeof value !== "object" || value === null) return value as WireValue;
  if (value instanceof Uint8Array) {
    return ids && value.length === 16 && key !== undefined && uuidKeys.has(key) ? uuidToString(value) : value;
  }
  if (Array.isArray(value)) {
    const idList = ids && key !== undefined && uuidArrayKeys.has(key);
    for (let i = 0; i < value.length; i++) {
      const el: unknown = value[i];
      value[i] =
        idList && el instanceof Uint8Array && el.length === 16
          ? uuidToString(el)
          : checkedValue(el, undefined, ids && !idList);
    }
    return value as WireValue[];
  }
  if (!isRecord(value)) throw unsupported(value);
  for (const name of Object.keys(value)) value[name] = checkedValue(value[name], name, ids);
  return value;
}

function unsupported(value: object): WireDecodeError {
  return new WireDecodeError(
    `CBOR decode failed: unsupported value ${Object.prototype.toString.call(value)}`,
  );
}

const decodeFailure = (reason: string): WireDecodeError =>
  new WireDecodeError(`CBOR decode failed: ${reason}`);

/** The bytes as a plain Uint8Array view (a Node Buffer's slices would be Buffers too). */
function plainView(bytes: Uint8Array): Uint8Array {
  return Object.getPrototypeOf(bytes) === Uint8Array.prototype
    ? bytes
    : new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
}

function decoded(bytes: Uint8Array, ids: boolean): WireValue {
  if (bytes.length === 0) throw new WireDecodeError("CBOR decode failed: empty input");
  // Tags (other than short bignums) and deep nesting are refused before anything is built.
  checkWireStructure(bytes, decodeFailure);
  let value: unknown;
  try {
    // The reader itself refuses indefinite-length strings, simple values other than 20-23,
    // keys that are neither text nor scalars, cut-short items and trailing bytes.
    value = reader.decode(plainView(bytes));
  } catch (err) {
    throw decodeFailure(err instanceof Error ? err.message : String(err));
  }
  return checkedValue(value, undefined, ids);
}

/**
 * The configured CBOR reader alone, without the id conversion. Byte strings are views into
 * `bytes`, which must stay as it is while they are used.
 */
export function cborDecode(bytes: Uint8Array): WireValue {
  return decoded(bytes, false);
}

export function encodeWire(value: WireValue): Uint8Array {
  return cborEncode(toWire(value));
}

/** As `fromWire(cborDecode(bytes))`, in one walk: byte strings are views into `bytes`. */
export function decodeWire(bytes: Uint8Array): WireValue {
  return decoded(bytes, true);
}
