// The one value order used by indexes, query matching and range bounds.

function rank(v: unknown): number {
  if (v === undefined || v === null) return 0;
  switch (typeof v) {
    case "boolean":
      return 1;
    case "number":
      return 2;
    case "string":
      return 3;
    default:
      return 4;
  }
}

/** Negative when a sorts before b, positive after, 0 when they are equal. */
export function compareValues(a: unknown, b: unknown): number {
  const ra = rank(a);
  const rb = rank(b);
  if (ra !== rb) return ra - rb;
  if (ra === 0 || a === b) return 0;
  // Numbers compare numerically (a NaN is neither less nor greater, so it equals every number),
  // strings by UTF-16 code units, booleans false first; other values by the language's own order.
  if (ra < 4) return (a as never) < (b as never) ? -1 : (a as never) > (b as never) ? 1 : 0;
  try {
    if ((a as never) < (b as never)) return -1;
    if ((a as never) > (b as never)) return 1;
  } catch {
    // symbols and objects without a primitive form have no order: they compare equal
  }
  return 0;
}

/** Element by element; a tuple that is a leading part of the other sorts first. */
export function compareTuples(a: readonly unknown[], b: readonly unknown[]): number {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; i++) {
    const c = compareValues(a[i], b[i]);
    if (c !== 0) return c;
  }
  return a.length - b.length;
}
