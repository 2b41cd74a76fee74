import { compareTuples, compareValues } from "./compare";
import { belowRange, inRange, type QueryDef } from "./query";
import type { Row } from "./schema";

interface Entry {
  readonly tuple: readonly unknown[];
  readonly row: Row;
}

/** First position in [0, length) for which `before` is false; `before` must be monotone. */
function search(entries: readonly Entry[], before: (e: Entry) => boolean): number {
  let lo = 0;
  let hi = entries.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (before(entries[mid]!)) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

function comparePrefix(tuple: readonly unknown[], prefix: readonly unknown[]): number {
  for (let i = 0; i < prefix.length; i++) {
    const c = compareValues(tuple[i], prefix[i]);
    if (c !== 0) return c;
  }
  return 0;
}

/** Rows sorted by their index columns and then their primary key, searched by bisection. */
export class OrderedIndex {
  private readonly entries: Entry[] = [];

  constructor(
    readonly cols: readonly string[],
    readonly pk: string,
  ) {}

  get size(): number {
    return this.entries.length;
  }

  tupleOf(row: Row): unknown[] {
    const t = this.cols.map((c) => row[c]);
    t.push(row[this.pk]);
    return t;
  }

  insert(row: Row): void {
    const tuple = this.tupleOf(row);
    const at = search(this.entries, (e) => compareTuples(e.tuple, tuple) < 0);
    this.entries.splice(at, 0, { tuple, row });
  }

  remove(row: Row): void {
    const tuple = this.tupleOf(row);
    const at = search(this.entries, (e) => compareTuples(e.tuple, tuple) < 0);
    const e = this.entries[at];
    if (e && compareTuples(e.tuple, tuple) === 0) this.entries.splice(at, 1);
  }

  scan(q: QueryDef): Row[] {
    const prefix = q.prefix;
    const p = prefix.length;
    const range = q.range;
    const start = search(this.entries, (e) => {
      const c = comparePrefix(e.tuple, prefix);
      if (c !== 0) return c < 0;
      return range !== undefined && belowRange(e.tuple[p], range);
    });
    const out: Row[] = [];
    for (let i = start; i < this.entries.length; i++) {
      const e = this.entries[i]!;
      if (comparePrefix(e.tuple, prefix) !== 0) break;
      if (range && !inRange(e.tuple[p], range)) {
        if (range.hasHi) break;
        continue;
      }
      out.push(e.row);
    }
    return out;
  }
}
