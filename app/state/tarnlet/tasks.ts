import type { Db } from "./db-types";
import type { TaskContext } from "./effect";
import { isThenable } from "./handles";
import type { Introspection } from "./introspection";
import type { AbortReason, TaskRecord, WatchScope } from "./watch-scope";

/** What starting tasks needs of an effect's runner. */
interface TaskRunner {
  readonly name: string;
  disabled: boolean;
  disposeReason: AbortReason;
  streak: number;
  starts: TaskRecord[];
  pathOf(scope: WatchScope): string;
  dispose(): void;
}

/** What starting tasks needs of the database engine. */
interface TaskEngine {
  readonly disposed: boolean;
  readonly effects: readonly TaskRunner[];
  readonly introspection: Introspection | undefined;
  readonly readView: Pick<Db, "read">;
  readonly runningTasks: Set<PromiseLike<unknown>>;
  run(op: unknown, arg: unknown): unknown;
  report(error: unknown, source: string): void;
}

/** After this many consecutive chained flushes with starts, an effect is disabled. */
export const maxRestartStreak = 100;

export function taskAbortedError(): Error {
  const e = new Error("tarnlet: the task was aborted.");
  e.name = "AbortError";
  return e;
}

function isAbortError(e: unknown): boolean {
  return typeof e === "object" && e !== null && (e as { name?: unknown }).name === "AbortError";
}

/** Happens at most once. The task is not stopped: only its signal and `run` tell it. */
export function abortTask(
  engine: { readonly introspection: Introspection | undefined },
  task: TaskRecord,
  reason: AbortReason,
): void {
  if (task.cancelled) return;
  task.cancelled = true;
  if (task.controller) {
    task.controller.abort();
    engine.introspection?.aborted(task, reason);
  }
}

function disable(engine: TaskEngine, runner: TaskRunner): void {
  runner.disabled = true;
  runner.disposeReason = "effectDisabled";
  runner.dispose();
  engine.introspection?.disable(runner.name);
  engine.report(
    new Error(
      `tarnlet: ${runner.name} restarted its tasks in more than ${maxRestartStreak} consecutive flushes and has been disabled.`,
    ),
    runner.name,
  );
}

/** The last step of a flush: start every registered task, effect by effect. */
export function startTasks(engine: TaskEngine, chained: boolean): void {
  for (const runner of engine.effects) {
    const list = runner.disabled ? [] : runner.starts;
    runner.starts = [];
    const remaining = list.filter((t) => !t.cancelled && !t.scope.disposed);
    if (remaining.length === 0) {
      runner.streak = 0;
      continue;
    }
    runner.streak = chained ? runner.streak + 1 : 1;
    if (runner.streak > maxRestartStreak) {
      disable(engine, runner);
      continue;
    }
    for (const task of remaining) {
      startTask(engine, runner, task);
      if (engine.disposed || runner.disabled) return;
    }
  }
}

function startTask(engine: TaskEngine, runner: TaskRunner, task: TaskRecord): void {
  if (task.cancelled || task.scope.disposed) return;
  const controller = new AbortController();
  task.controller = controller;
  const path = runner.pathOf(task.scope);
  const intro = engine.introspection;
  if (intro) task.id = intro.start(runner.name, path, task.label, task.restartOf);
  const ctx: TaskContext = {
    db: engine.readView,
    signal: controller.signal,
    run: (op: unknown, arg?: unknown, options?: { ignoreAbort?: boolean }) => {
      if (controller.signal.aborted && !options?.ignoreAbort) throw taskAbortedError();
      return engine.run(op, arg);
    },
    note: (text: string) => intro?.note(task, text),
  } as TaskContext;

  const done = (): void => intro?.end(task, "done", null);
  const fail = (e: unknown): void => {
    if (isAbortError(e)) {
      intro?.end(task, "aborted", null);
      return;
    }
    intro?.end(task, "failed", e);
    if (!engine.disposed) engine.report(e, path);
  };

  let result: unknown;
  try {
    result = task.fn(ctx);
  } catch (e) {
    fail(e);
    return;
  }
  if (isThenable(result)) {
    const ended = result.then(done, fail);
    engine.runningTasks.add(ended);
    void Promise.resolve(ended).finally(() => engine.runningTasks.delete(ended));
  } else done();
}
