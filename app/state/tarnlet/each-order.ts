import { compareTuples } from "./compare";
import type { Row } from "./schema";
import type { WatchCollection, WatchScope } from "./watch-scope";

/**
 * Edits an each collection's result in place of a full re-evaluation: the result and the rows
 * behind it stay sorted by the query's index tuple, so a row is found and placed by bisection.
 * The first edit copies both lists, so results handed out earlier never change.
 */
export class EachOrder {
  private copied = false;
  private edited = false;
  private result: unknown[];
  private rows: Row[];

  constructor(private readonly c: WatchCollection) {
    this.result = c.result as unknown[];
    this.rows = c.resultRows;
  }

  private tuple(row: Row): unknown[] {
    const q = this.c.query;
    const t = q.cols.map((col) => row[col]);
    t.push(row[q.table.key]);
    return t;
  }

  private lowerBound(tuple: readonly unknown[]): number {
    let lo = 0;
    let hi = this.rows.length;
    while (lo < hi) {
      const mid = (lo + hi) >>> 1;
      if (compareTuples(this.tuple(this.rows[mid]!), tuple) < 0) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }

  private own(): void {
    this.edited = true;
    if (this.copied) return;
    this.copied = true;
    this.result = this.result.slice();
    this.rows = this.rows.slice();
  }

  private positionOf(child: WatchScope): number {
    if (!child.placed) return -1;
    const at = this.lowerBound(this.tuple(child.placed));
    return this.rows[at] === child.placed ? at : -1;
  }

  remove(child: WatchScope): void {
    const at = this.positionOf(child);
    if (at < 0) return;
    this.own();
    this.result.splice(at, 1);
    this.rows.splice(at, 1);
    child.placed = undefined;
  }

  insert(child: WatchScope, row: Row): void {
    this.own();
    const at = this.lowerBound(this.tuple(row));
    this.result.splice(at, 0, child.value);
    this.rows.splice(at, 0, row);
    child.placed = row;
  }

  /** Re-places a child whose row changed; a row whose index columns kept their values stays. */
  move(child: WatchScope, row: Row): void {
    const placed = child.placed;
    const cols = this.c.query.cols;
    if (placed && cols.every((col) => Object.is(placed[col], row[col]))) {
      const at = this.positionOf(child);
      if (at >= 0) {
        this.own();
        this.rows[at] = row;
        child.placed = row;
        return;
      }
    }
    this.remove(child);
    this.insert(child, row);
  }

  revalue(child: WatchScope): void {
    const at = this.positionOf(child);
    if (at < 0) return;
    this.own();
    this.result[at] = child.value;
  }

  /** Stores the edited lists; gives whether the result changed. */
  finish(): boolean {
    if (!this.edited) return false;
    const previous = this.c.result as unknown[];
    this.c.resultRows = this.rows;
    if (previous.length === this.result.length && previous.every((v, i) => v === this.result[i]))
      return false;
    this.c.result = this.result;
    return true;
  }
}
