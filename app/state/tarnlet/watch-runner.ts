import type {
  CollectionOptions,
  EffectDef,
  Reducer,
  RegisterTask,
  TaskFn,
  TaskOptions,
  Watch,
} from "./effect";
import { fetchDefinition } from "./handles";
import type { Introspection } from "./introspection";
import { rowMatches, type QueryDef } from "./query";
import { WatcherRegistry } from "./registry";
import type { Row } from "./schema";
import type { TableDef } from "./table-def";
import { abortTask } from "./tasks";
import { EachOrder } from "./each-order";
import {
  GONE,
  ReadWatcher,
  TaskRecord,
  WatchCollection,
  WatchScope,
  type AbortReason,
  type CollectionKind,
} from "./watch-scope";

/** What a runner needs of its database engine. */
export interface WatchEngine {
  noWrite: number;
  readonly introspection: Introspection | undefined;
  evaluate(q: QueryDef): unknown;
  rowsFor(q: QueryDef): Row[];
  hold(q: QueryDef): void;
  letGo(q: QueryDef): void;
  report(error: unknown, source: string): void;
}

type Watcher = ReadWatcher | WatchCollection;

interface Change {
  readonly before: Row | undefined;
  after: Row | undefined;
}

/** Keeps one effect's tree of scopes up to date and collects the tasks its runs register. */
export class EffectRunner {
  private readonly registry = new WatcherRegistry<Watcher>();
  private readonly inbox = new Map<TableDef, Map<unknown, Change>>();
  private root: WatchScope | undefined;
  private rootFailed = false;
  private busy = false;
  private current: WatchScope | undefined;
  readonly q: Watch;
  readonly task: RegisterTask;

  // task fields
  disabled = false;
  streak = 0;
  starts: TaskRecord[] = [];
  disposeReason: AbortReason = "scopeDisposed";

  constructor(
    private readonly engine: WatchEngine,
    readonly name: string,
    readonly inputs: ReadonlySet<TableDef>,
    private readonly def: EffectDef,
  ) {
    this.q = {
      each: (query: unknown, fn: unknown, options?: CollectionOptions) =>
        this.collection("each", query, fn, undefined, options),
      reduce: (query: unknown, a: unknown, b?: unknown, c?: unknown) =>
        typeof a === "function"
          ? this.collection("reduce", query, a, b, c as CollectionOptions | undefined)
          : this.collection("reduce", query, undefined, a, b as CollectionOptions | undefined),
      with: (query: unknown, fn: unknown, options?: CollectionOptions) =>
        this.collection("with", query, fn, undefined, options),
      read: (query: unknown) => this.read(query),
    } as Watch;
    this.task = (fn: TaskFn, options?: TaskOptions) => this.registerTask(fn, options);
  }

  // ---- change intake

  intake(table: TableDef, key: unknown, before: Row | undefined, after: Row | undefined): void {
    let m = this.inbox.get(table);
    if (!m) this.inbox.set(table, (m = new Map()));
    const stored = m.get(key);
    if (!stored) m.set(key, { before, after });
    else if (stored.before === undefined && after === undefined) m.delete(key);
    else stored.after = after;
  }

  private inboxEmpty(): boolean {
    for (const m of this.inbox.values()) if (m.size > 0) return false;
    return true;
  }

  /** Called by every flush while the effect is active. */
  update(): void {
    if (this.busy || (this.root && this.inboxEmpty())) return;
    this.busy = true;
    try {
      if (!this.root) {
        this.inbox.clear();
        this.root = new WatchScope(undefined, false, undefined, undefined);
        this.runScope(this.root, true);
        return;
      }
      this.applyInbox();
      if (this.rootFailed) this.markFull(this.root);
      if (this.root.dirtyPath || this.root.dirtyFull) this.updateScope(this.root);
    } finally {
      this.busy = false;
    }
  }

  private applyInbox(): void {
    for (const [table, changes] of this.inbox) {
      for (const [key, { before, after }] of changes) {
        const hit = new Set<Watcher>();
        this.registry.collect(table, [before, after], hit);
        for (const w of hit) {
          if (w instanceof ReadWatcher) {
            if (!w.scope.disposed) this.markFull(w.scope);
          } else if (!w.disposed) {
            this.routeToCollection(w, key, before, after);
          }
        }
      }
    }
    this.inbox.clear();
  }

  private routeToCollection(
    c: WatchCollection,
    key: unknown,
    before: Row | undefined,
    after: Row | undefined,
  ) {
    const q = c.query;
    const matchesAfter = after !== undefined && rowMatches(q, after);
    if (c.kind === "with") {
      if (!c.child) return;
      const matchesBefore = before !== undefined && rowMatches(q, before);
      let concerns = matchesBefore !== matchesAfter;
      if (matchesBefore && matchesAfter) {
        concerns = !c.rerunOn || c.rerunOn.some((f) => !Object.is(before[f], after![f]));
      }
      if (concerns) this.markFull(c.child);
      return;
    }
    c.pending.set(key, matchesAfter ? after : GONE);
    this.markCollection(c);
  }

  // ---- marking: a dirty mark climbs to the root once

  private markFull(s: WatchScope): void {
    s.dirtyFull = true;
    this.markPath(s);
  }

  private markPath(s: WatchScope): void {
    if (s.dirtyPath) return;
    s.dirtyPath = true;
    if (s.parent) {
      s.parent.dirtyChildren.add(s);
      this.markCollection(s.parent);
    }
  }

  private markCollection(c: WatchCollection): void {
    if (c.dirtyPath) return;
    c.dirtyPath = true;
    this.markPath(c.owner);
  }

  // ---- updating

  private updateScope(s: WatchScope): boolean {
    if (s.disposed) return false;
    if (s.dirtyFull) return this.runScope(s, true);
    s.dirtyPath = false;
    let changed = false;
    for (const c of [...s.collections]) {
      if (c.dirtyPath && !c.disposed && this.updateCollection(c)) changed = true;
    }
    return changed ? this.runScope(s, false) : false;
  }

  private fold(c: WatchCollection, oldValue: unknown, newValue: unknown): void {
    if (c.kind !== "reduce" || Object.is(oldValue, newValue)) return;
    c.acc = c.reducer!.remove(c.acc, oldValue);
    c.acc = c.reducer!.add(c.acc, newValue);
  }

  private updateCollection(c: WatchCollection): boolean {
    c.dirtyPath = false;
    const pending = c.pending;
    c.pending = new Map();
    const reducer = c.kind === "reduce" ? c.reducer! : undefined;
    // An each result is kept in the query's order as rows come, go and move (also when no
    // child's value changed), so that it always equals a full evaluation.
    const order = c.kind === "each" ? new EachOrder(c) : undefined;
    let changed = false;
    for (const [key, row] of pending) {
      if (row !== GONE) continue;
      const child = c.children.get(key);
      if (!child) continue;
      if (reducer) c.acc = reducer.remove(c.acc, child.value);
      order?.remove(child);
      this.disposeScope(child);
      c.children.delete(key);
      changed = true;
    }
    for (const [key, row] of pending) {
      if (row === GONE) continue;
      let child = c.children.get(key);
      if (!child) {
        child = new WatchScope(c, true, key, row);
        c.children.set(key, child);
        this.runScope(child, true);
        if (reducer) c.acc = reducer.add(c.acc, child.value);
        order?.insert(child, row);
        changed = true;
        continue;
      }
      const old = child.row!;
      order?.move(child, row);
      if (c.rerunOn && c.rerunOn.every((f) => Object.is(old[f], row[f]))) continue;
      const oldValue = child.value;
      child.row = row;
      if (this.runScope(child, true)) {
        this.fold(c, oldValue, child.value);
        order?.revalue(child);
        changed = true;
      }
    }
    const dirty = c.dirtyChildren;
    c.dirtyChildren = new Set();
    for (const child of dirty) {
      if (child.disposed || !(child.dirtyPath || child.dirtyFull)) continue;
      const oldValue = child.value;
      if (this.updateScope(child)) {
        this.fold(c, oldValue, child.value);
        order?.revalue(child);
        changed = true;
      }
    }
    if (order) return order.finish() || changed;
    return changed ? this.takeResult(c) : false;
  }

  /** Sets the collection's result from its children; gives whether it changed. */
  private takeResult(c: WatchCollection, rows?: Row[]): boolean {
    switch (c.kind) {
      case "each": {
        const list = rows ?? this.engine.rowsFor(c.query);
        const pk = c.query.table.key;
        c.result = list.map((r) => {
          const child = c.children.get(r[pk]);
          if (child) child.placed = r;
          return child?.value;
        });
        c.resultRows = list.slice();
        return true;
      }
      case "with":
        c.result = c.child?.value;
        return true;
      case "reduce": {
        const previous = c.result;
        c.result = c.reducer!.result ? c.reducer!.result(c.acc) : c.acc;
        return !Object.is(previous, c.result);
      }
    }
  }

  // ---- running

  /** Gives whether the scope's value changed. */
  private runScope(s: WatchScope, full: boolean): boolean {
    s.dirtyFull = false;
    s.dirtyPath = false;
    const previousCollections = s.collections;
    const previousReads = s.reads;
    const previousValue = s.value;
    s.beginRun(full);
    const run = s.run!;
    const outer = this.current;
    this.current = s;
    this.engine.noWrite++;
    let ok = true;
    let value: unknown;
    let error: unknown;
    try {
      value = this.invoke(s);
    } catch (e) {
      ok = false;
      error = e;
    } finally {
      this.engine.noWrite--;
      this.current = outer;
    }
    s.run = undefined;
    if (ok) {
      for (const c of previousCollections) if (!run.claimed.has(c)) this.disposeCollection(c);
      s.collections = run.nextCollections;
      for (const [key, w] of previousReads) if (!run.nextReads.has(key)) this.dropRead(w);
      s.reads = run.nextReads;
      s.value = value;
      s.lastRow = s.row;
      if (s === this.root) this.rootFailed = false;
      this.applyTaskRules(s, run.nextTask);
      return !Object.is(value, previousValue);
    }
    for (const c of run.created) this.disposeCollection(c);
    for (const [key, w] of run.nextReads) if (!previousReads.has(key)) previousReads.set(key, w);
    if (s === this.root) this.rootFailed = true;
    this.engine.report(error, this.pathOf(s));
    return false;
  }

  private invoke(s: WatchScope): unknown {
    const c = s.parent;
    if (!c) {
      this.def.watch(this.q, this.task);
      return undefined;
    }
    switch (c.kind) {
      case "with":
        return c.fn!(this.engine.evaluate(c.query));
      case "each":
        return c.fn!(s.row, s.lastRow);
      case "reduce":
        return c.fn ? c.fn(s.row) : s.row;
    }
  }

  private running(what: string): WatchScope {
    const s = this.current;
    if (!s?.run) throw new Error(`tarnlet: ${what} can only be called while ${this.name} is running.`);
    return s;
  }

  private inputQuery(query: unknown, what: string): QueryDef {
    const q = fetchDefinition<QueryDef>(query, "query");
    if (!this.inputs.has(q.table)) {
      throw new Error(
        `tarnlet: ${this.name} called ${what} on a table that is not one of its declared inputs.`,
      );
    }
    return q;
  }

  private collection(
    kind: CollectionKind,
    query: unknown,
    fn: unknown,
    reducer: unknown,
    options: CollectionOptions | undefined,
  ): unknown {
    const what = `q.${kind}`;
    const s = this.running(what);
    const q = this.inputQuery(query, what);
    if (kind !== "reduce" && typeof fn !== "function")
      throw new TypeError(`tarnlet: q.${kind} expects a function.`);
    if (kind === "reduce" && typeof (reducer as Reducer<unknown, unknown> | undefined)?.init !== "function") {
      throw new TypeError("tarnlet: q.reduce expects a reducer ({ init, add, remove }).");
    }
    const run = s.run!;
    const f = fn as WatchCollection["fn"];
    const previous = s.collections[run.cursor++];
    let c: WatchCollection;
    if (
      previous &&
      !run.claimed.has(previous) &&
      previous.kind === kind &&
      previous.query.key === q.key &&
      previous.reducer === reducer &&
      (previous.fn !== undefined) === (f !== undefined)
    ) {
      c = previous;
      c.fn = f;
      c.rerunOn = options?.rerunOn;
      run.claimed.add(c);
      if (run.full) this.resync(c);
    } else {
      c = new WatchCollection(s, kind, q, f, reducer as WatchCollection["reducer"], options?.rerunOn);
      this.registry.file(c);
      if (kind === "with") this.engine.hold(q);
      run.created.push(c);
      this.resync(c);
    }
    run.nextCollections.push(c);
    return c.result;
  }

  private resync(c: WatchCollection): void {
    c.pending.clear();
    c.dirtyChildren.clear();
    c.dirtyPath = false;
    if (c.kind === "with") {
      if (!c.child) c.child = new WatchScope(c, false, undefined, undefined);
      this.runScope(c.child, true);
      c.result = c.child.value;
      return;
    }
    const rows = this.engine.rowsFor(c.query);
    const pk = c.query.table.key;
    const keys = new Set(rows.map((r) => r[pk]));
    for (const [key, child] of c.children) {
      if (keys.has(key)) continue;
      this.disposeScope(child);
      c.children.delete(key);
    }
    for (const row of rows) {
      const key = row[pk];
      let child = c.children.get(key);
      if (!child) c.children.set(key, (child = new WatchScope(c, true, key, row)));
      else child.row = row;
      this.runScope(child, true);
    }
    if (c.kind === "reduce") {
      const reducer = c.reducer!;
      let acc = reducer.init();
      for (const row of rows) acc = reducer.add(acc, c.children.get(row[pk])!.value);
      c.acc = acc;
      c.result = reducer.result ? reducer.result(acc) : acc;
    } else {
      this.takeResult(c, rows);
    }
  }

  private read(query: unknown): unknown {
    const s = this.running("q.read");
    const q = this.inputQuery(query, "q.read");
    const run = s.run!;
    if (!run.nextReads.has(q.key)) {
      let w = s.reads.get(q.key);
      if (!w) {
        w = new ReadWatcher(q, s);
        this.registry.file(w);
        this.engine.hold(q);
      }
      run.nextReads.set(q.key, w);
    }
    return this.engine.evaluate(q);
  }

  // ---- tasks

  private registerTask(fn: TaskFn, options: TaskOptions | undefined): void {
    const s = this.running("task");
    if (typeof fn !== "function") throw new TypeError("tarnlet: task expects a function.");
    const run = s.run!;
    if (run.nextTask) throw new Error(`tarnlet: ${this.pathOf(s)} registered more than one task.`);
    run.nextTask = { fn, label: options?.label };
  }

  private applyTaskRules(s: WatchScope, next: { fn: TaskFn; label: string | undefined } | undefined): void {
    const previous = s.task;
    if (previous) {
      abortTask(this.engine, previous, "restarted");
      s.task = undefined;
    }
    if (!next) return;
    const restartOf = previous ? (previous.id ?? previous.restartOf) : null;
    const record = new TaskRecord(next.fn, s, next.label, restartOf);
    s.task = record;
    this.starts.push(record);
  }

  /** The effect's name, then "/" and the key of each enclosing each or reduce child, outermost first. */
  pathOf(s: WatchScope): string {
    const keys: string[] = [];
    for (let cur: WatchScope | undefined = s; cur?.parent; cur = cur.parent.owner) {
      if (cur.keyed) keys.push(String(cur.key));
    }
    return keys.length === 0 ? this.name : `${this.name}/${keys.reverse().join("/")}`;
  }

  // ---- disposal

  private dropRead(w: ReadWatcher): void {
    this.registry.unfile(w);
    this.engine.letGo(w.query);
  }

  private disposeScope(s: WatchScope): void {
    if (s.disposed) return;
    s.disposed = true;
    for (const c of s.collections) this.disposeCollection(c);
    for (const w of s.reads.values()) this.dropRead(w);
    s.reads.clear();
    if (s.task) abortTask(this.engine, s.task, this.disposeReason);
  }

  private disposeCollection(c: WatchCollection): void {
    if (c.disposed) return;
    c.disposed = true;
    this.registry.unfile(c);
    if (c.kind === "with") this.engine.letGo(c.query);
    for (const child of c.children.values()) this.disposeScope(child);
    c.children.clear();
    if (c.child) this.disposeScope(c.child);
    c.child = undefined;
  }

  dispose(): void {
    if (this.root) this.disposeScope(this.root);
    this.inbox.clear();
  }
}
