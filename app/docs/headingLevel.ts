/**
 * The level of a heading element: the integer value of its `level` (the editor stores a
 * number, the converters a text), 1 when that gives no number or zero, clamped to 1..6.
 */
export function readHeadingLevel(level: unknown): number {
  let n = Number.NaN;
  if (typeof level === "number") n = Math.trunc(level);
  else if (typeof level === "string") n = Number.parseInt(level, 10);
  if (!Number.isFinite(n) || n === 0) return 1;
  return Math.min(6, Math.max(1, n));
}
