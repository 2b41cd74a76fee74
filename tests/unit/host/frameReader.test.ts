// The reply stream's splitter, fed the same frames cut into reads at every place (inside lengths
// too) through one buffer that each read overwrites, as the socket does.
import { expect, it } from "vitest";

import { frameReader } from "../../harness/frameReader";

function stream(payloads: Uint8Array[]): Uint8Array {
  const out = new Uint8Array(payloads.reduce((n, p) => n + 4 + p.byteLength, 0));
  let at = 0;
  for (const p of payloads) {
    new DataView(out.buffer).setUint32(at, p.byteLength, true);
    out.set(p, at + 4);
    at += 4 + p.byteLength;
  }
  return out;
}

const payloads = [0, 1, 3, 4, 5, 9, 40, 0, 2, 300, 7].map((n, i) =>
  Uint8Array.from({ length: n }, (_, k) => (i * 37 + k * 11 + 1) & 0xff),
);
const bytes = stream(payloads);

it.each([1, 2, 3, 4, 5, 7, 13, 64, 301, bytes.byteLength])(
  "splits a stream read %i bytes at a time",
  (step) => {
    const got: { payload: Uint8Array; own: boolean }[] = [];
    const read = frameReader((payload, own) => got.push({ payload: own ? payload : payload.slice(), own }));
    const buffer = new Uint8Array(step);
    for (let at = 0; at < bytes.byteLength; at += step) {
      const end = Math.min(step, bytes.byteLength - at);
      buffer.fill(0xee);
      buffer.set(bytes.subarray(at, at + end));
      read(buffer, end);
    }
    buffer.fill(0xee); // an own frame must not be the read buffer
    expect(got.map((g) => [...g.payload])).toEqual(payloads.map((p) => [...p]));
    // A frame read whole in one read is handed out in place; one cut by a read's end is its own.
    if (step === bytes.byteLength) expect(got.every((g) => !g.own)).toBe(true);
  },
);
