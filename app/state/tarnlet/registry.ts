import { prefixKeyText } from "./keys";
import { rowMatches, type QueryDef } from "./query";
import type { Row } from "./schema";
import type { TableDef } from "./table-def";

export interface Watching {
  readonly query: QueryDef;
}

interface Bucket<T> {
  readonly cols: readonly string[];
  count: number;
  readonly byPrefix: Map<string, Set<T>>;
}

/**
 * Files items by their query's table, index and prefix, so that a changed row finds only the
 * items filed under its own index prefixes instead of every item of its table.
 */
export class WatcherRegistry<T extends Watching> {
  private readonly tables = new Map<TableDef, Map<string, Bucket<T>>>();

  file(item: T): void {
    const q = item.query;
    let indexes = this.tables.get(q.table);
    if (!indexes) this.tables.set(q.table, (indexes = new Map()));
    let bucket = indexes.get(q.index);
    if (!bucket) indexes.set(q.index, (bucket = { cols: q.cols, count: 0, byPrefix: new Map() }));
    const key = prefixKeyText(q.prefix);
    let set = bucket.byPrefix.get(key);
    if (!set) bucket.byPrefix.set(key, (set = new Set()));
    if (set.has(item)) return;
    set.add(item);
    bucket.count++;
  }

  unfile(item: T): void {
    const q = item.query;
    const bucket = this.tables.get(q.table)?.get(q.index);
    if (!bucket) return;
    const key = prefixKeyText(q.prefix);
    const set = bucket.byPrefix.get(key);
    if (!set?.delete(item)) return;
    bucket.count--;
    if (set.size === 0) bucket.byPrefix.delete(key);
  }

  /** Adds to `out`, once each, the items whose query matches one of the given rows. */
  collect(table: TableDef, rows: readonly (Row | undefined)[], out: Set<T>): void {
    const indexes = this.tables.get(table);
    if (!indexes) return;
    for (const bucket of indexes.values()) {
      if (bucket.count === 0) continue;
      for (const row of rows) {
        if (row === undefined) continue;
        const values = bucket.cols.map((c) => row[c]);
        for (let l = 0; l <= values.length; l++) {
          const set = bucket.byPrefix.get(prefixKeyText(values.slice(0, l)));
          if (!set) continue;
          for (const item of set) if (!out.has(item) && rowMatches(item.query, row)) out.add(item);
        }
      }
    }
  }

  clear(): void {
    this.tables.clear();
  }
}
