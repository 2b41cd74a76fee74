import type { TaskFn } from "./effect";
import type { WatchScope } from "./watch-scope";

export type AbortReason = "restarted" | "scopeDisposed" | "effectDisabled";

/** A task registered by a scope's run, waiting to start or running. */
export class TaskRecord {
  id: number | undefined;
  controller: AbortController | undefined;
  cancelled = false;
  ended = false;

  constructor(
    readonly fn: TaskFn,
    readonly scope: WatchScope,
    readonly label: string | undefined,
    readonly restartOf: number | null,
  ) {}
}
