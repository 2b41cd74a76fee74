import type * as Y from "yjs";

/**
 * Makes `array` equal to `wanted` with few element operations, so that reorderings made
 * concurrently on other devices merge with the fewest conflicts: drop what is no longer
 * wanted, then move or insert each wanted id into place, then cut the tail.
 */
export function applyProjectOrder(array: Y.Array<string>, wanted: readonly string[]): void {
  const keep = new Set(wanted);
  for (let i = array.length - 1; i >= 0; i--) {
    if (!keep.has(array.get(i))) array.delete(i, 1);
  }
  for (let r = 0; r < wanted.length; r++) {
    const id = wanted[r] as string;
    if (r < array.length && array.get(r) === id) continue;
    const items = array.toArray();
    const found = items.indexOf(id, r + 1);
    if (found !== -1) array.delete(found, 1);
    array.insert(r, [id]);
  }
  if (array.length > wanted.length) array.delete(wanted.length, array.length - wanted.length);
}
