import { fetchDefinition, isThenable, silence } from "./handles";
import { formatKey } from "./keys";
import type { Op, OpDef, Transaction } from "./op";
import { rowMatches, type Query } from "./query";
import type { Row } from "./schema";
import { queryDefOf, tableDefOf } from "./table";
import type { TableState } from "./table-state";
import { prepareRow } from "./validate";

/** Marks a key deleted in a transaction's overlay. */
export const DELETED = Symbol("deleted");
export type OverlayValue = Row | typeof DELETED;

interface UndoEntry {
  readonly ts: TableState;
  readonly key: unknown;
  readonly had: boolean;
  readonly previous: OverlayValue | undefined;
}

/** What a transaction needs of its engine. */
export interface TxEngine {
  readonly validate: boolean;
  readonly freeze: boolean;
  resolveRead(def: ReturnType<typeof tableDefOf>): TableState;
  resolveWrite(def: ReturnType<typeof tableDefOf>): TableState;
  evaluate(query: ReturnType<typeof queryDefOf>): unknown;
  lookupOp(op: unknown): { def: OpDef; name: string };
}

function isRecord(v: unknown): v is Row {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

/**
 * One op run: writes go to an overlay (kept in first-write order) with an undo log, so that a
 * nested op that fails loses exactly its own writes.
 */
export class OpTransaction implements Transaction {
  readonly overlay = new Map<TableState, Map<unknown, OverlayValue>>();
  private readonly undo: UndoEntry[] = [];
  closed = false;

  constructor(private readonly engine: TxEngine) {}

  execute(def: OpDef, name: string, arg: unknown): unknown {
    const mark = this.undo.length;
    try {
      const result = def.fn(this, arg);
      if (isThenable(result)) {
        silence(result);
        throw new Error(`tarnlet: op ${name} returned a promise; ops must be synchronous.`);
      }
      return result;
    } catch (e) {
      this.rollbackTo(mark);
      throw e;
    }
  }

  private rollbackTo(mark: number): void {
    while (this.undo.length > mark) {
      const u = this.undo.pop()!;
      const m = this.overlay.get(u.ts)!;
      if (u.had) m.set(u.key, u.previous!);
      else m.delete(u.key);
    }
  }

  private open(): void {
    if (this.closed) throw new Error("tarnlet: this transaction has already finished.");
  }

  private writable(table: unknown): TableState {
    this.open();
    return this.engine.resolveWrite(tableDefOf(table));
  }

  private current(ts: TableState, key: unknown): Row | undefined {
    const m = this.overlay.get(ts);
    if (m?.has(key)) {
      const v = m.get(key)!;
      return v === DELETED ? undefined : v;
    }
    return ts.rows.get(key);
  }

  private write(ts: TableState, key: unknown, value: OverlayValue): void {
    let m = this.overlay.get(ts);
    if (!m) this.overlay.set(ts, (m = new Map()));
    const had = m.has(key);
    this.undo.push({ ts, key, had, previous: m.get(key) });
    m.set(key, value);
  }

  private filled(ts: TableState, row: unknown): Row {
    if (!isRecord(row)) throw new TypeError(`tarnlet: ${ts.name}: a row must be an object.`);
    const copy: Row = { ...row };
    const k = ts.def.key;
    if (copy[k] === undefined && ts.def.generate) copy[k] = ts.def.generate();
    if (copy[k] === undefined) throw new Error(`tarnlet: ${ts.name}: the row is missing its key "${k}".`);
    return copy;
  }

  private prepared(ts: TableState, row: Row): Row {
    return prepareRow(ts, row, this.engine.validate, this.engine.freeze);
  }

  insert(table: unknown, row: unknown): unknown {
    const ts = this.writable(table);
    const filled = this.filled(ts, row);
    const key = filled[ts.def.key];
    if (this.current(ts, key) !== undefined) {
      throw new Error(`tarnlet: ${ts.name}: a row with key ${formatKey(key)} already exists.`);
    }
    this.write(ts, key, this.prepared(ts, filled));
    return key;
  }

  update(table: unknown, key: unknown, patch: unknown): void {
    const ts = this.writable(table);
    const row = this.current(ts, key);
    if (row === undefined)
      throw new Error(`tarnlet: ${ts.name}: no row with key ${formatKey(key)} to update.`);
    const p: unknown = typeof patch === "function" ? (patch as (r: Row) => unknown)(row) : patch;
    const k = ts.def.key;
    if (isRecord(p) && Object.hasOwn(p, k) && !Object.is(p[k], key)) {
      throw new Error(`tarnlet: ${ts.name}: an update cannot change the key "${k}".`);
    }
    const merged: Row = isRecord(p) ? { ...row, ...p } : { ...row };
    this.write(ts, key, this.prepared(ts, merged));
  }

  upsert(table: unknown, row: unknown): unknown {
    const ts = this.writable(table);
    const filled = this.filled(ts, row);
    const key = filled[ts.def.key];
    this.write(ts, key, this.prepared(ts, filled));
    return key;
  }

  delete(table: unknown, key: unknown): void {
    const ts = this.writable(table);
    if (this.current(ts, key) === undefined) {
      throw new Error(`tarnlet: ${ts.name}: no row with key ${formatKey(key)} to delete.`);
    }
    this.write(ts, key, DELETED);
  }

  read<T>(query: Query<T>): T {
    this.open();
    const q = queryDefOf(query);
    const ts = this.engine.resolveRead(q.table);
    const m = this.overlay.get(ts);
    if (!m || m.size === 0) return this.engine.evaluate(q) as T;
    if (q.single) return this.current(ts, q.prefix[0]) as T;
    // Committed rows first, then this transaction's rows in first-write order, not re-sorted.
    const committed = this.engine.evaluate(q) as Row[];
    const out = committed.filter((r) => !m.has(r[ts.def.key]));
    for (const v of m.values()) if (v !== DELETED && rowMatches(q, v)) out.push(v);
    return out as T;
  }

  run<A, R>(op: Op<A, R>, arg?: A): R {
    this.open();
    fetchDefinition(op, "op");
    const { def, name } = this.engine.lookupOp(op);
    return this.execute(def, name, arg) as R;
  }
}
