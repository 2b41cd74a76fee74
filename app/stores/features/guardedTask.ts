// The one shape of the features' effect tasks on failure.
import type { RegisterTask, TaskContext } from "../../state/tarnlet";

/**
 * Registers a task under `label` that runs `work`; on failure it runs `onFailure` unless the task
 * was aborted (an aborted task runs no operation), then rethrows so that the state database
 * reports the error.
 */
export function guardedTask(
  task: RegisterTask,
  label: string,
  work: (ctx: TaskContext) => Promise<void>,
  onFailure: (ctx: TaskContext) => void,
): void {
  task(
    async (ctx) => {
      try {
        await work(ctx);
      } catch (error) {
        if (!ctx.signal.aborted) onFailure(ctx);
        throw error;
      }
    },
    { label },
  );
}
