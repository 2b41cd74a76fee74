/**
 * An insertion-ordered map with an optional maximum number of entries. When
 * full, setting a new key first evicts the entry inserted earliest. `onEvict`
 * is called for every entry that leaves the map (eviction, `delete`, `clear`).
 */
export class BoundedMap<K, V> {
  private readonly entries = new Map<K, V>();

  constructor(
    readonly maxEntries?: number,
    private readonly onEvict?: (key: K, value: V) => void,
  ) {}

  get size(): number {
    return this.entries.size;
  }

  get(key: K): V | undefined {
    return this.entries.get(key);
  }

  has(key: K): boolean {
    return this.entries.has(key);
  }

  /** A key already present keeps its place and takes the new value. */
  set(key: K, value: V): void {
    if (!this.entries.has(key) && this.maxEntries !== undefined && this.entries.size >= this.maxEntries) {
      const oldest = this.entries.entries().next();
      if (!oldest.done) {
        const [oldKey, oldValue] = oldest.value;
        this.entries.delete(oldKey);
        this.onEvict?.(oldKey, oldValue);
      }
    }
    this.entries.set(key, value);
  }

  delete(key: K): void {
    if (!this.entries.has(key)) return;
    const value = this.entries.get(key) as V;
    this.entries.delete(key);
    this.onEvict?.(key, value);
  }

  clear(): void {
    for (const [key, value] of [...this.entries]) this.onEvict?.(key, value);
    this.entries.clear();
  }

  values(): IterableIterator<V> {
    return this.entries.values();
  }

  /** A new map with the same maximum, callback and entries; the values are shared. */
  clone(): BoundedMap<K, V> {
    const copy = new BoundedMap<K, V>(this.maxEntries, this.onEvict);
    for (const [key, value] of this.entries) copy.entries.set(key, value);
    return copy;
  }
}
