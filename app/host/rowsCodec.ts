// The rows of a select as the host sends them (host/src/sql_tx/row.h): blocks of column names
// followed by typed values, little-endian. Decoded into the row objects a JSON answer used to
// give, except that BLOBs arrive as Uint8Array: column order kept, a repeated name keeps its
// first position and its last value, integers beyond 2^53 rounded to the nearest number.

export const ROWS_CONTENT_TYPE = "application/vnd.pemra.rows";

// Value tags.
const Tag = { Null: 0, Int32: 1, Int64: 2, Real: 3, Text: 4, Blob: 5 } as const;

const utf8 = new TextDecoder();

// Short ASCII texts (most column values and every usual column name) are built by hand: cheaper
// than a TextDecoder call each.
function text(bytes: Uint8Array, start: number, end: number): string {
  if (end - start <= 32) {
    let s = "";
    for (let i = start; i < end; i++) {
      const b = bytes[i]!;
      if (b >= 0x80) return utf8.decode(bytes.subarray(start, end));
      s += String.fromCharCode(b);
    }
    return s;
  }
  return utf8.decode(bytes.subarray(start, end));
}

function setColumn(row: Record<string, unknown>, name: string, value: unknown): void {
  // A plain assignment to "__proto__" would change the row's prototype instead.
  if (name === "__proto__") {
    Object.defineProperty(row, name, { value, writable: true, enumerable: true, configurable: true });
  } else {
    row[name] = value;
  }
}

export function decodeRows(bytes: Uint8Array): Record<string, unknown>[] {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const rows: Record<string, unknown>[] = [];
  let at = 0;
  const need = (n: number) => {
    if (at + n > bytes.byteLength) throw new Error("malformed rows reply from the host");
  };
  const u32 = () => {
    need(4);
    const v = view.getUint32(at, true);
    at += 4;
    return v;
  };
  while (at < bytes.byteLength) {
    const columns = u32();
    const names: string[] = [];
    for (let c = 0; c < columns; c++) {
      const n = u32();
      need(n);
      names.push(text(bytes, at, at + n));
      at += n;
    }
    const count = u32();
    for (let r = 0; r < count; r++) {
      const row: Record<string, unknown> = {};
      for (let c = 0; c < columns; c++) {
        need(1);
        const tag = bytes[at++]!;
        let value: unknown;
        switch (tag) {
          case Tag.Null:
            value = null;
            break;
          case Tag.Int32:
            need(4);
            value = view.getInt32(at, true);
            at += 4;
            break;
          case Tag.Int64:
            need(8);
            // One rounding of the exact sum: the same number JSON.parse gives for the digits.
            value = view.getInt32(at + 4, true) * 4294967296 + view.getUint32(at, true);
            at += 8;
            break;
          case Tag.Real:
            need(8);
            value = view.getFloat64(at, true);
            at += 8;
            break;
          case Tag.Text:
          case Tag.Blob: {
            const n = u32();
            need(n);
            value = tag === Tag.Text ? text(bytes, at, at + n) : bytes.slice(at, at + n);
            at += n;
            break;
          }
          default:
            throw new Error(`malformed rows reply from the host: value tag ${tag}`);
        }
        setColumn(row, names[c]!, value);
      }
      rows.push(row);
    }
  }
  return rows;
}
