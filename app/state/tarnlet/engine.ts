import { shallowEqual, type CacheEntry, type Listener } from "./cache";
import type { Db, ErrorInfo } from "./db-types";
import { fetchDefinition } from "./handles";
import type { Introspection } from "./introspection";
import type { OpDef } from "./op";
import type { QueryDef } from "./query";
import { WatcherRegistry } from "./registry";
import type { Row } from "./schema";
import type { TableDef } from "./table-def";
import type { TableState } from "./table-state";
import { startTasks } from "./tasks";
import { DELETED, OpTransaction } from "./transaction";
import type { EffectRunner } from "./watch-runner";

interface ReportedError {
  readonly error: unknown;
  readonly source: string;
}

function throwLater(error: unknown): void {
  queueMicrotask(() => {
    throw error;
  });
}

/** The private state behind one database: storage, the query cache, change routing and the flush. */
export class Engine {
  disposed = false;
  readonly tables = new Map<TableDef, TableState>();
  readonly ops = new Map<object, { def: OpDef; name: string }>();
  readonly effects: EffectRunner[] = [];
  readonly dependents = new Map<TableDef, EffectRunner[]>();
  introspection: Introspection | undefined;
  readonly cache = new Map<string, CacheEntry>();
  readonly cacheWatchers = new WatcherRegistry<CacheEntry>();
  dirtyEntries = new Set<CacheEntry>();
  noWrite = 0;
  /** The promises of the tasks whose work has not ended yet. */
  readonly runningTasks = new Set<PromiseLike<unknown>>();
  tx: OpTransaction | undefined;
  private flushScheduled = false;
  inFlush = false;
  private nextChained = false;
  private errors: ReportedError[] = [];
  db!: Db;
  readView!: Pick<Db, "read">;

  constructor(
    readonly validate: boolean,
    readonly freeze: boolean,
    private readonly onError: ((error: unknown, info: ErrorInfo) => void) | undefined,
  ) {}

  // ---- tables

  resolveRead(def: TableDef): TableState {
    const ts = this.tables.get(def);
    if (ts) return ts;
    if (def.systemName !== undefined) {
      throw new Error(`tarnlet: reading ${def.systemName} requires createDb({ introspect: true }).`);
    }
    throw new Error("tarnlet: this table is not registered with the db.");
  }

  resolveWrite(def: TableDef): TableState {
    if (def.systemName !== undefined) {
      throw new Error(`tarnlet: ${def.systemName} is a system table, which only the db writes.`);
    }
    return this.resolveRead(def);
  }

  // ---- reads and the query cache

  evaluate(q: QueryDef): unknown {
    const ts = this.resolveRead(q.table);
    const entry = this.cache.get(q.key);
    if (!entry) return ts.read(q);
    if (entry.dirty) {
      const fresh = ts.read(q);
      if (!shallowEqual(entry.result, fresh)) entry.result = fresh;
      entry.dirty = false;
    }
    return entry.result;
  }

  /** A fresh evaluation as a list, for effects. */
  rowsFor(q: QueryDef): Row[] {
    const r = this.resolveRead(q.table).read(q);
    if (Array.isArray(r)) return r;
    return r === undefined ? [] : [r];
  }

  private entryFor(q: QueryDef): CacheEntry {
    let entry = this.cache.get(q.key);
    if (!entry) {
      const result = this.resolveRead(q.table).read(q);
      entry = { query: q, result, dirty: false, listeners: new Set(), scopeRefs: 0 };
      this.cache.set(q.key, entry);
      this.cacheWatchers.file(entry);
    }
    return entry;
  }

  private release(entry: CacheEntry): void {
    if (entry.listeners.size > 0 || entry.scopeRefs > 0) return;
    if (this.cache.get(entry.query.key) === entry) this.cache.delete(entry.query.key);
    this.cacheWatchers.unfile(entry);
    this.dirtyEntries.delete(entry);
  }

  hold(q: QueryDef): void {
    this.entryFor(q).scopeRefs++;
  }

  letGo(q: QueryDef): void {
    const entry = this.cache.get(q.key);
    if (!entry) return;
    entry.scopeRefs--;
    this.release(entry);
  }

  read(query: unknown): unknown {
    this.checkAlive();
    return this.evaluate(fetchDefinition<QueryDef>(query, "query"));
  }

  subscribe(query: unknown, callback: (result: unknown) => void): () => void {
    this.checkAlive();
    const q = fetchDefinition<QueryDef>(query, "query");
    const entry = this.entryFor(q);
    const listener: Listener = { callback, last: undefined, active: true };
    entry.listeners.add(listener);
    const source = `${this.resolveRead(q.table).name} subscriber`;
    const result = this.evaluate(q);
    listener.last = result;
    this.callSubscriber(listener, result, source);
    return () => {
      if (!listener.active) return;
      listener.active = false;
      entry.listeners.delete(listener);
      this.release(entry);
    };
  }

  private callSubscriber(listener: Listener, result: unknown, source: string): void {
    this.noWrite++;
    try {
      listener.callback(result);
    } catch (e) {
      this.report(e, source);
    } finally {
      this.noWrite--;
    }
  }

  // ---- ops

  private checkAlive(): void {
    if (this.disposed) throw new Error("tarnlet: the db has been disposed.");
  }

  lookupOp(op: unknown): { def: OpDef; name: string } {
    const found = this.ops.get(op as object);
    if (!found) throw new Error("tarnlet: this op is not registered with the db.");
    return found;
  }

  run(op: unknown, arg: unknown): unknown {
    this.checkAlive();
    if (this.noWrite > 0)
      throw new Error("tarnlet: ops cannot be called from subscribers, compute or watch functions.");
    if (this.tx) throw new Error("tarnlet: use tx.run to call an op from inside another op.");
    fetchDefinition(op, "op");
    const { def, name } = this.lookupOp(op);
    const tx = new OpTransaction(this);
    this.tx = tx;
    let result: unknown;
    try {
      result = tx.execute(def, name, arg);
    } finally {
      tx.closed = true;
      this.tx = undefined;
    }
    this.commit(tx);
    return result;
  }

  private commit(tx: OpTransaction): void {
    let changed = false;
    for (const [ts, writes] of tx.overlay) {
      for (const [key, value] of writes) {
        const before = ts.rows.get(key);
        if (value === DELETED) {
          if (before === undefined) continue;
          ts.delete(key);
          this.recordChange(ts, key, before, undefined);
        } else {
          ts.set(key, value);
          this.recordChange(ts, key, before, value);
        }
        changed = true;
      }
    }
    if (changed) this.scheduleFlush(true);
  }

  /** Writes a system table row (or deletes it with `row` undefined) the way a commit would. */
  writeSystem(ts: TableState, key: unknown, row: Row | undefined): void {
    if (this.disposed) return;
    const before = ts.rows.get(key);
    if (row === undefined) {
      if (before === undefined) return;
      ts.delete(key);
    } else {
      if (this.freeze) Object.freeze(row);
      ts.set(key, row);
    }
    this.recordChange(ts, key, before, row);
    this.scheduleFlush(false);
  }

  private recordChange(ts: TableState, key: unknown, before: Row | undefined, after: Row | undefined): void {
    const hit = new Set<CacheEntry>();
    this.cacheWatchers.collect(ts.def, [before, after], hit);
    for (const entry of hit) {
      entry.dirty = true;
      if (entry.listeners.size > 0) this.dirtyEntries.add(entry);
    }
    const runners = this.dependents.get(ts.def);
    if (runners) for (const r of runners) if (!r.disabled) r.intake(ts.def, key, before, after);
  }

  // ---- flush

  private scheduleFlush(chained: boolean): void {
    if (chained && this.inFlush) this.nextChained = true;
    if (this.flushScheduled) return;
    this.flushScheduled = true;
    queueMicrotask(() => this.flush());
  }

  private flush(): void {
    this.flushScheduled = false;
    if (this.disposed) return;
    const chained = this.nextChained;
    this.nextChained = false;
    this.inFlush = true;
    try {
      if (!this.notifySubscribers()) return;
      for (const runner of this.effects) {
        if (this.disposed) return;
        if (runner.disabled) continue;
        try {
          runner.update();
        } catch (e) {
          // A reducer or another function outside a scope's run threw: keep the flush going.
          this.report(e, runner.name);
        }
      }
      this.deliverErrors();
      startTasks(this, chained);
    } finally {
      this.inFlush = false;
    }
    if (this.errors.length > 0) this.scheduleFlush(false);
  }

  /** Gives false when the database was disposed meanwhile. */
  private notifySubscribers(): boolean {
    const taken = this.dirtyEntries;
    this.dirtyEntries = new Set();
    for (const entry of taken) {
      if (this.disposed) return false;
      if (entry.listeners.size === 0) continue;
      let result: unknown;
      try {
        result = this.evaluate(entry.query);
      } catch (e) {
        this.report(e, "subscriber");
        continue;
      }
      const source = `${this.tables.get(entry.query.table)?.name ?? "?"} subscriber`;
      for (const listener of [...entry.listeners]) {
        if (this.disposed) return false;
        if (!listener.active || result === listener.last) continue;
        listener.last = result;
        this.callSubscriber(listener, result, source);
      }
    }
    return !this.disposed;
  }

  // ---- errors

  report(error: unknown, source: string): void {
    if (this.disposed) return;
    this.errors.push({ error, source });
    if (!this.inFlush) this.scheduleFlush(false);
  }

  private deliverErrors(): void {
    const list = this.errors;
    this.errors = [];
    for (const { error, source } of list) {
      if (!this.onError) {
        throwLater(error);
        continue;
      }
      try {
        this.onError(error, { db: this.db, source });
      } catch (thrown) {
        if (thrown instanceof Error) {
          if (thrown.cause === undefined) thrown.cause = error;
          throwLater(thrown);
        } else {
          throwLater(new Error(String(thrown), { cause: error }));
        }
      }
    }
  }

  // ---- disposal

  dispose(): void {
    if (this.disposed) return;
    this.disposed = true;
    for (const runner of this.effects) runner.dispose();
    for (const entry of this.cache.values()) {
      for (const l of entry.listeners) l.active = false;
      entry.listeners.clear();
    }
    this.cache.clear();
    this.cacheWatchers.clear();
    this.dirtyEntries.clear();
    this.errors = [];
  }
}
