import { OrderedIndex } from "./ordered-index";
import type { QueryDef } from "./query";
import type { Row } from "./schema";
import type { TableDef } from "./table-def";

/** The stored rows of one registered table with one ordered index per index of its definition. */
export class TableState {
  readonly rows = new Map<unknown, Row>();
  readonly indexes = new Map<string, OrderedIndex>();

  constructor(
    readonly def: TableDef,
    readonly name: string,
  ) {
    for (const [index, cols] of def.indexes) this.indexes.set(index, new OrderedIndex(cols, def.key));
  }

  set(key: unknown, row: Row): void {
    const old = this.rows.get(key);
    if (old !== undefined) for (const ix of this.indexes.values()) ix.remove(old);
    for (const ix of this.indexes.values()) ix.insert(row);
    this.rows.set(key, row);
  }

  delete(key: unknown): void {
    const old = this.rows.get(key);
    if (old === undefined) return;
    for (const ix of this.indexes.values()) ix.remove(old);
    this.rows.delete(key);
  }

  /** A fresh evaluation: the row (or nothing) for `get`, else a new list in index order. */
  read(q: QueryDef): Row | Row[] | undefined {
    if (q.single) return this.rows.get(q.prefix[0]);
    return this.indexes.get(q.index)!.scan(q);
  }
}
