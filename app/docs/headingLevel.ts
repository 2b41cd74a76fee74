import type * as Y from "yjs";

/**
 * The level of a heading element: the integer value of its `level` (the editor stores a
 * number; older imports stored a text), 1 when that gives no number or zero, clamped to 1..6.
 */
export function readHeadingLevel(level: unknown): number {
  let n = Number.NaN;
  if (typeof level === "number") n = Math.trunc(level);
  else if (typeof level === "string") n = Number.parseInt(level, 10);
  if (!Number.isFinite(n) || n === 0) return 1;
  return Math.min(6, Math.max(1, n));
}

/** Sets a heading's level as the editor stores it: a number, which its toolbar compares by value. */
export function writeHeadingLevel(heading: Y.XmlElement, level: unknown): void {
  heading.setAttribute("level", readHeadingLevel(level) as never);
}
