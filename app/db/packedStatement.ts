// A transaction's statement in the host's packed form, the command's raw body in place of JSON
// arguments: its byte strings go as they are, where JSON made each byte a number for the page to
// write and the host to parse. Little-endian throughout:
//
//   packed := u8 1 (the form), u64 txId, statement
//           | u8 2 (the form of a step in order), u64 txId, u64 seq, statement
//   statement := u32 Q, Q bytes of UTF-8 (the query), u32 P, P x value
//   value  := u8 tag, then by tag: 0 NULL | 1 f64 | 2 u32 N, N bytes of UTF-8 text
//             | 3 u32 N, N bytes of a BLOB
//
// (host/src/sql_tx/packed.h reads it.) Values bind as in the JSON form: every number as REAL,
// one that is not finite as NULL (JSON writes it as null), -0 as 0.
import type { SqlParam } from "./types";

const FORM = 1;
const STEP_FORM = 2;
const NULL = 0;
const REAL = 1;
const TEXT = 2;
const BLOB = 3;

// Below this, a string's characters are copied one by one: cheaper than a call to the encoder.
const COPY_BELOW = 64;

const encoder = new TextEncoder();

// Below this many bytes of byte strings in all, a statement costs less as JSON: in the web view a
// small JSON command goes as a script message, a body as a fetch, about twice the round trip
// (measured: a 100-byte BLOB took 0.95 ms as JSON and 1.1 ms packed, 1200 bytes 2.9 and 1.3).
const PACK_FROM_BYTES = 512;

/** Whether the statement is worth the packed form: its byte strings come to enough bytes. */
export function packedPays(values: readonly SqlParam[]): boolean {
  let bytes = 0;
  for (const value of values) {
    if (!(value instanceof Uint8Array)) continue;
    bytes += value.byteLength;
    if (bytes >= PACK_FROM_BYTES) return true;
  }
  return false;
}

/** The UTF-8 length of `text`, a lone surrogate counted as U+FFFD (as the encoder writes it). */
function utf8Length(text: string): number {
  let n = text.length;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c < 0x80) continue;
    if (c < 0x800) {
      n += 1;
      continue;
    }
    // Three bytes: a character of the first plane, or U+FFFD for a lone surrogate.
    n += 2;
    if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.length) {
      const d = text.charCodeAt(i + 1);
      // A pair: four bytes for its two units.
      if (d >= 0xdc00 && d <= 0xdfff) i++;
    }
  }
  return n;
}

/**
 * Packs one statement of transaction `txId`, in its place `seq` when it has one. Values outside
 * SqlParam are refused (the JSON form takes them).
 */
export function packStatement(
  txId: number,
  query: string,
  values: readonly SqlParam[],
  seq?: number,
): Uint8Array {
  const queryLength = utf8Length(query);
  const lengths: number[] = new Array<number>(values.length);
  const head = seq === undefined ? 9 : 17;
  let size = head + 4 + queryLength + 4;
  for (let i = 0; i < values.length; i++) {
    const value = values[i];
    if (value === null || value === undefined) size += 1;
    else if (typeof value === "number") size += Number.isFinite(value) ? 9 : 1;
    else if (typeof value === "string") size += 5 + (lengths[i] = utf8Length(value));
    else if (value instanceof Uint8Array) size += 5 + value.byteLength;
    else throw new TypeError(`cannot pack a statement value of type ${typeof value}`);
  }
  const out = new Uint8Array(size);
  const view = new DataView(out.buffer);
  out[0] = seq === undefined ? FORM : STEP_FORM;
  view.setBigUint64(1, BigInt(txId), true);
  if (seq !== undefined) view.setBigUint64(9, BigInt(seq), true);
  let at = head;
  const putText = (text: string, length: number) => {
    view.setUint32(at, length, true);
    at += 4;
    // The same length in bytes as in units: nothing but ASCII.
    if (length < COPY_BELOW && length === text.length) {
      for (let i = 0; i < length; i++) out[at + i] = text.charCodeAt(i);
    } else {
      encoder.encodeInto(text, out.subarray(at, at + length));
    }
    at += length;
  };
  putText(query, queryLength);
  view.setUint32(at, values.length, true);
  at += 4;
  for (let i = 0; i < values.length; i++) {
    const value = values[i];
    if (value === null || value === undefined) {
      out[at++] = NULL;
    } else if (typeof value === "number") {
      if (!Number.isFinite(value)) {
        out[at++] = NULL;
        continue;
      }
      out[at++] = REAL;
      view.setFloat64(at, value === 0 ? 0 : value, true);
      at += 8;
    } else if (typeof value === "string") {
      out[at++] = TEXT;
      putText(value, lengths[i]!);
    } else {
      out[at++] = BLOB;
      view.setUint32(at, value.byteLength, true);
      out.set(value, at + 4);
      at += 4 + value.byteLength;
    }
  }
  return out;
}
