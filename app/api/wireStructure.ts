// A walk over the item headers of a CBOR input, made before the reader builds any value. It
// refuses what the reader would expand out of proportion to the input: tagged items (shared
// references multiply, long bignums cost quadratic time, other tags make dates, sets, maps and
// typed arrays) and nesting deep enough to exhaust the stack. The walk keeps its own stack of
// open containers, so its depth never grows the call stack.

/** Containers open at once, counting the outermost one. */
export const maxWireDepth = 256;

/** The largest bignum magnitude read, in bytes (the writer needs 9 for 2^64). */
export const maxBignumBytes = 16;

const BIGNUM_POSITIVE = 2;
const BIGNUM_NEGATIVE = 3;
const INDEFINITE = -1;

/**
 * Throws `fail(reason)` for tags other than short bignums, for nesting past `maxWireDepth` and for
 * headers that cannot be read; everything else is left to the reader.
 */
export function checkWireStructure(bytes: Uint8Array, fail: (reason: string) => Error): void {
  const end = bytes.length;
  let pos = 0;
  // Items still expected by each open container (a map counts keys and values), or INDEFINITE.
  const open: number[] = [];

  const argument = (info: number): number => {
    if (info < 24) return info;
    const size = info === 24 ? 1 : info === 25 ? 2 : info === 26 ? 4 : info === 27 ? 8 : 0;
    if (size === 0) throw fail(`reserved additional information ${info}`);
    if (pos + size > end) throw fail("unexpected end of input");
    let value = 0;
    for (let i = 0; i < size; i++) value = value * 256 + bytes[pos + i]!;
    pos += size;
    return value;
  };

  for (;;) {
    if (pos >= end) throw fail("unexpected end of input");
    const initial = bytes[pos++]!;
    const major = initial >> 5;
    const info = initial & 31;
    let done = true;
    if (initial === 0xff) {
      if (open.length === 0 || open[open.length - 1] !== INDEFINITE) throw fail("unexpected break");
      open.pop();
    } else if (major === 2 || major === 3) {
      if (info === 31) throw fail("indefinite-length string");
      const length = argument(info);
      if (length > end - pos) throw fail("unexpected end of input");
      pos += length;
    } else if (major === 4 || major === 5) {
      const count = info === 31 ? INDEFINITE : argument(info) * (major === 5 ? 2 : 1);
      if (count !== 0) {
        if (open.length >= maxWireDepth) throw fail(`items nested deeper than ${maxWireDepth} levels`);
        open.push(count);
        done = false;
      }
    } else if (major === 6) {
      const tag = argument(info);
      if (tag !== BIGNUM_POSITIVE && tag !== BIGNUM_NEGATIVE) throw fail(`tagged item (tag ${tag})`);
      const head = bytes[pos];
      if (head === undefined || head >> 5 !== 2 || (head & 31) === 31)
        throw fail("bignum without a byte string");
      pos++;
      const length = argument(head & 31);
      if (length > maxBignumBytes) throw fail(`bignum longer than ${maxBignumBytes} bytes`);
      if (length > end - pos) throw fail("unexpected end of input");
      pos += length;
    } else if (major === 7) {
      if (info >= 24 && info <= 27) pos += 1 << (info - 24);
      else if (info > 27) throw fail(`reserved additional information ${info}`);
      if (pos > end) throw fail("unexpected end of input");
    } else {
      argument(info);
    }
    // A finished item counts against its container; a container whose last item it was is
    // finished in turn.
    while (done && open.length > 0) {
      const top = open.length - 1;
      if (open[top] === INDEFINITE) break;
      open[top]!--;
      if (open[top]! > 0) break;
      open.pop();
    }
    if (done && open.length === 0) return;
  }
}
