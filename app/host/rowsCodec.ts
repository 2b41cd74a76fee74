// The rows of a select as the host sends them (host/src/sql_tx/row.h): blocks of column names
// followed by typed values, little-endian. Decoded into the row objects a JSON answer used to
// give, except that BLOBs arrive as Uint8Array: column order kept, a repeated name keeps its
// first position and its last value, integers beyond 2^53 rounded to the nearest number.
//
// The short ASCII texts of a block come after its values, all together: one decoder call makes
// many of them one string, and each text is a piece of it.
//
// Small BLOBs are views into shared copies of the values they stand among, each copy made in one
// piece (up to ARENA_BYTES of the reply's values at a time): an ArrayBuffer each cost more than the
// rest of a value's decoding, and copying each BLOB into a shared block on its own took a view of
// the reply for every BLOB besides its own, a third of a feed page's decoding. Larger ones are
// copies of their own, and no copy is larger than the reply: one copy of a whole large reply
// faulted in fresh pages for every byte of it.
//
// A row of a shape the page reads often (`addRowShape`: a feed's note rows) is made by the shape's
// own function, an object literal of its columns: a row copied from a template and given each
// value by the column's name took the engine's slowest path for every one of those stores (one
// line stores every column), nearly half of a feed page's decoding.

export const ROWS_CONTENT_TYPE = "application/vnd.pemra.rows";

// Value tags.
const Tag = { Null: 0, Int32: 1, Int64: 2, Real: 3, Text: 4, Blob: 5, ShortAscii: 6 } as const;

type Row = Record<string, unknown>;

/**
 * Rows whose first columns are `columns`, in that order: `make` turns their values (in column order)
 * into the row, each column a property, in that order; columns after them are added as they come.
 */
export interface RowShape {
  readonly columns: readonly string[];
  make(values: readonly unknown[]): Row;
}

const rowShapes: RowShape[] = [];

/** Rows of `shape` are made by its `make` from now on (adding one twice changes nothing). */
export function addRowShape(shape: RowShape): void {
  if (rowShapes.includes(shape)) return;
  rowShapes.push(shape);
  // Column lists seen before may be of this shape.
  knownColumns.length = 0;
}

/**
 * The longest shape whose columns begin `names`; none when a column after it is "__proto__" (a
 * row made by a shape is given those later columns by plain assignment).
 */
function shapeOf(names: readonly string[]): RowShape | undefined {
  let found: RowShape | undefined;
  for (const shape of rowShapes) {
    const n = shape.columns.length;
    if (n > names.length || (found !== undefined && n <= found.columns.length)) continue;
    if (shape.columns.every((name, i) => names[i] === name)) found = shape;
  }
  if (found !== undefined && names.indexOf("__proto__", found.columns.length) >= 0) return undefined;
  return found;
}

// The most of a block's ASCII decoded at once: a string much larger is made outside the young
// generation, and a large select of short texts then cost a full collection every few replies.
const ASCII_WINDOW = 16 * 1024;

// The most of a reply's values one shared copy for small BLOBs holds, and the largest BLOB that is a
// view into one.
const ARENA_BYTES = 64 * 1024;
const SMALL_BLOB = 1024;

const utf8 = new TextDecoder();

function malformed(detail = ""): Error {
  return new Error(`malformed rows reply from the host${detail}`);
}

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

/**
 * An object with every column, in column order, that each row of a block starts as a copy of:
 * a copy takes the template's shape at once, where adding the columns one by one built it anew
 * for every row. A repeated name keeps its first position. Parsed from JSON, whose objects keep
 * the engine's fast form however many members they have: assigned one by one, a template of 20
 * columns or more fell into the slow dictionary form, and each of its rows took ten times as long
 * (a feed's first window, a page and its count, has 20). Every member is its own, "__proto__" too.
 */
function rowTemplate(names: readonly string[]): Row {
  return JSON.parse(`{${names.map((name) => `${JSON.stringify(name)}:null`).join(",")}}`) as Row;
}

/** A block's column names as they came, with what they were decoded into. */
interface KnownColumns {
  bytes: Uint8Array;
  names: string[];
  template: Row;
  shape: RowShape | undefined;
}

// The column lists of the latest replies: most replies repeat one a page read before (each page of
// a feed, each count), and decoding the names and building the template cost more than comparing
// their bytes.
const KNOWN_COLUMNS = 8;
const knownColumns: KnownColumns[] = [];

function sameBytes(a: Uint8Array, b: Uint8Array, start: number, end: number): boolean {
  if (a.length !== end - start) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[start + i]) return false;
  return true;
}

/** The columns whose names are `bytes[start, end)`; `columns` names, each checked to fit. */
function columnsOf(
  bytes: Uint8Array,
  view: DataView,
  start: number,
  end: number,
  columns: number,
): KnownColumns {
  for (let k = 0; k < knownColumns.length; k++) {
    const known = knownColumns[k]!;
    if (known.names.length === columns && sameBytes(known.bytes, bytes, start, end)) return known;
  }
  const names: string[] = [];
  let at = start;
  for (let c = 0; c < columns; c++) {
    const n = view.getUint32(at, true);
    at += 4;
    names.push(text(bytes, at, at + n));
    at += n;
  }
  const known = {
    bytes: bytes.slice(start, end),
    names,
    template: rowTemplate(names),
    shape: shapeOf(names),
  };
  if (knownColumns.length >= KNOWN_COLUMNS) knownColumns.pop();
  knownColumns.unshift(known);
  return known;
}

// Nothing here is a closure over the read position: a captured variable is slower to read and
// write in every line that uses it.

export function decodeRows(bytes: Uint8Array): Row[] {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const end = bytes.byteLength;
  const rows: Row[] = [];
  // The copy of the values from `arenaFrom` to `arenaTo` that small BLOBs in that stretch are views
  // into.
  let arena: ArrayBuffer | undefined;
  let arenaFrom = 0;
  let arenaTo = 0;
  let at = 0;
  while (at < end) {
    if (at + 4 > end) throw malformed();
    const columns = view.getUint32(at, true);
    at += 4;
    // The names are checked to fit before anything is decoded or compared.
    const namesAt = at;
    for (let c = 0; c < columns; c++) {
      if (at + 4 > end) throw malformed();
      const n = view.getUint32(at, true);
      at += 4;
      if (n > end - at) throw malformed();
      at += n;
    }
    const { names, template, shape } = columnsOf(bytes, view, namesAt, at, columns);
    // A shaped row's values, kept until its last value is read (`make` copies them out).
    const shaped = shape === undefined ? 0 : shape.columns.length;
    const values: unknown[] = shape === undefined ? [] : new Array<unknown>(columns).fill(null);
    if (at + 8 > end) throw malformed();
    const count = view.getUint32(at, true);
    const valuesEnd = at + 8 + view.getUint32(at + 4, true);
    at += 8;
    if (valuesEnd + 4 > end) throw malformed();
    const asciiLength = view.getUint32(valuesEnd, true);
    const asciiAt = valuesEnd + 4;
    if (asciiLength > end - asciiAt) throw malformed();
    // The ASCII is decoded a window at a time, from the first text not yet taken.
    let asciiUsed = 0;
    let window = "";
    let windowAt = 0;
    for (let r = 0; r < count; r++) {
      let row = shape === undefined ? { ...template } : undefined;
      for (let c = 0; c < columns; c++) {
        if (at >= valuesEnd) throw malformed();
        const tag = bytes[at++]!;
        let value: unknown = null;
        if (tag === Tag.ShortAscii) {
          if (at + 4 > valuesEnd) throw malformed();
          const n = view.getUint32(at, true);
          at += 4;
          if (n > asciiLength - asciiUsed) throw malformed();
          if (asciiUsed + n > windowAt + window.length) {
            windowAt = asciiUsed;
            const windowEnd = asciiAt + Math.min(asciiLength, asciiUsed + Math.max(n, ASCII_WINDOW));
            window = utf8.decode(bytes.subarray(asciiAt + asciiUsed, windowEnd));
          }
          value = window.substring(asciiUsed - windowAt, asciiUsed - windowAt + n);
          asciiUsed += n;
        } else if (tag === Tag.Text || tag === Tag.Blob) {
          if (at + 4 > valuesEnd) throw malformed();
          const n = view.getUint32(at, true);
          at += 4;
          if (n > valuesEnd - at) throw malformed();
          if (tag === Tag.Text) {
            value = text(bytes, at, at + n);
          } else if (n > SMALL_BLOB) {
            value = bytes.slice(at, at + n);
          } else {
            if (arena === undefined || at < arenaFrom || at + n > arenaTo) {
              arenaFrom = at;
              arenaTo = Math.min(valuesEnd, at + Math.max(n, ARENA_BYTES));
              arena = bytes.slice(arenaFrom, arenaTo).buffer;
            }
            value = new Uint8Array(arena, at - arenaFrom, n);
          }
          at += n;
        } else if (tag === Tag.Int32) {
          if (at + 4 > valuesEnd) throw malformed();
          value = view.getInt32(at, true);
          at += 4;
        } else if (tag === Tag.Int64 || tag === Tag.Real) {
          if (at + 8 > valuesEnd) throw malformed();
          // One rounding of the exact sum: the same number JSON.parse gives for the digits.
          value =
            tag === Tag.Int64
              ? view.getInt32(at + 4, true) * 4294967296 + view.getUint32(at, true)
              : view.getFloat64(at, true);
          at += 8;
        } else if (tag !== Tag.Null) {
          throw malformed(`: value tag ${tag}`);
        }
        if (row !== undefined) row[names[c]!] = value;
        else values[c] = value;
      }
      if (row === undefined) {
        row = shape!.make(values);
        for (let c = shaped; c < columns; c++) row[names[c]!] = values[c];
      }
      rows.push(row);
    }
    if (at !== valuesEnd || asciiUsed !== asciiLength) throw malformed();
    at = asciiAt + asciiLength;
  }
  return rows;
}
