import type { Row } from "./schema";
import type { EffectRow, TaskRow } from "./system-tables";
import type { TableState } from "./table-state";
import type { AbortReason, TaskRecord } from "./watch-scope";

/** Task history kept per effect unless `introspect` says otherwise. */
export const defaultTaskHistory = 20;

interface SystemWriter {
  writeSystem(ts: TableState, key: unknown, row: Row | undefined): void;
}

type Counter = "done" | "failed" | "aborted";

/** Writes the system tables: one row per task, per effect and per application table. */
export class Introspection {
  private nextId = 1;
  private readonly finished = new Map<string, number[]>();

  constructor(
    private readonly writer: SystemWriter,
    readonly history: number,
    private readonly tasks: TableState,
    private readonly effects: TableState,
    private readonly tables: TableState,
  ) {}

  private change(ts: TableState, key: unknown, patch: Row): void {
    const row = ts.rows.get(key);
    if (row !== undefined) this.writer.writeSystem(ts, key, { ...row, ...patch });
  }

  registerTable(ts: TableState): void {
    const indexes: Record<string, readonly string[]> = {};
    for (const [name, cols] of ts.def.indexes) if (name !== "$pk") indexes[name] = cols;
    this.writer.writeSystem(this.tables, ts.name, {
      name: ts.name,
      kind: "table",
      key: ts.def.key,
      indexes,
      table: ts.def.handle,
    });
  }

  registerEffect(name: string, inputs: readonly string[]): void {
    const row: EffectRow = {
      name,
      inputs: [...new Set(inputs)],
      state: "active",
      running: 0,
      started: 0,
      done: 0,
      failed: 0,
      aborted: 0,
    };
    this.writer.writeSystem(this.effects, name, { ...row });
  }

  start(effect: string, path: string, label: string | undefined, restartOf: number | null): number {
    const id = this.nextId++;
    const row: TaskRow = {
      id,
      effect,
      path,
      label: label ?? path,
      status: "running",
      abortReason: null,
      restartOf,
      note: null,
      error: null,
      startedAt: Date.now(),
      endedAt: null,
    };
    this.writer.writeSystem(this.tasks, id, { ...row });
    this.bump(effect, { running: 1, started: 1 });
    return id;
  }

  private bump(effect: string, deltas: Partial<Record<keyof EffectRow, number>>): void {
    const row = this.effects.rows.get(effect);
    if (row === undefined) return;
    const patch: Row = {};
    for (const [k, d] of Object.entries(deltas)) patch[k] = (row[k] as number) + d!;
    this.change(this.effects, effect, patch);
  }

  private openRow(task: TaskRecord): Row | undefined {
    if (task.id === undefined || task.ended) return undefined;
    return this.tasks.rows.get(task.id);
  }

  aborted(task: TaskRecord, reason: AbortReason): void {
    if (this.openRow(task)) this.change(this.tasks, task.id, { abortReason: reason });
  }

  note(task: TaskRecord, text: string): void {
    if (this.openRow(task)) this.change(this.tasks, task.id, { note: text });
  }

  end(task: TaskRecord, status: Counter, error: unknown): void {
    if (task.id === undefined || task.ended) return;
    task.ended = true;
    const id = task.id;
    const effect = this.tasks.rows.get(id)?.effect as string | undefined;
    this.change(this.tasks, id, { status, endedAt: Date.now(), error: error ?? null });
    if (effect === undefined) return;
    this.bump(effect, { running: -1, [status]: 1 });
    let list = this.finished.get(effect);
    if (!list) this.finished.set(effect, (list = []));
    list.push(id);
    while (list.length > this.history) this.writer.writeSystem(this.tasks, list.shift(), undefined);
  }

  disable(effect: string): void {
    this.change(this.effects, effect, { state: "disabled" });
  }
}
