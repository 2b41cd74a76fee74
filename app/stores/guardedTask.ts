// The one shape of the features' effect tasks on failure.
import type { TaskContext } from "../state/tarnlet";

/**
 * Runs `work`; on failure runs `onFailure` unless the task was aborted (an aborted task runs no
 * operation), then rethrows so that the state database reports the error.
 */
export async function guarded(
  ctx: TaskContext,
  work: () => Promise<void>,
  onFailure: () => void,
): Promise<void> {
  try {
    await work();
  } catch (error) {
    if (!ctx.signal.aborted) onFailure();
    throw error;
  }
}
