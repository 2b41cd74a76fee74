// Text identities of queries and prefixes, and how keys are written in messages.

function encodeValue(v: unknown): unknown {
  if (v === undefined) return ["u"];
  // String() gives "0" for both zeros and its own texts for NaN and the infinities.
  if (typeof v === "number") return ["n", String(v)];
  return v;
}

/** JSON.stringify refuses big integers; they get a tagged text of their own. */
function jsonText(value: unknown): string {
  return JSON.stringify(value, (_k, v: unknown) => (typeof v === "bigint" ? ["bigint", v.toString()] : v));
}

export interface RangeBounds {
  hasLo: boolean;
  lo: unknown;
  loInc: boolean;
  hasHi: boolean;
  hi: unknown;
  hiInc: boolean;
}

export function queryKeyText(
  tableId: number,
  index: string,
  single: boolean,
  prefix: readonly unknown[],
  range: RangeBounds | undefined,
): string {
  const encodedRange = range
    ? [
        range.hasLo,
        range.hasLo ? encodeValue(range.lo) : ["u"],
        range.loInc,
        range.hasHi,
        range.hasHi ? encodeValue(range.hi) : ["u"],
        range.hiInc,
      ]
    : null;
  return jsonText([tableId, index, single, prefix.map(encodeValue), encodedRange]);
}

/** Absent and null write alike here: the value order does not tell them apart either. */
export function prefixKeyText(values: readonly unknown[]): string {
  return jsonText(values.map((v) => (v === undefined ? null : typeof v === "number" ? ["n", String(v)] : v)));
}

export function formatKey(key: unknown): string {
  return typeof key === "string" ? JSON.stringify(key) : String(key);
}
