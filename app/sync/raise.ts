// Raising an application event from the engine: the reaction runs on the event's own lane and the
// engine never waits for it, nor sees it fail.
import { errorMessage } from "../api/errors";
import { logger } from "../host/logger";

export function raise<A>(event: ((arg: A) => unknown) | undefined, arg: A): void {
  if (!event) return;
  try {
    const handle = event(arg) as PromiseLike<unknown> | undefined;
    if (handle && typeof handle.then === "function") {
      handle.then(undefined, (err: unknown) =>
        logger.info(`sync: event reaction failed: ${errorMessage(err)}`),
      );
    }
  } catch (err) {
    logger.info(`sync: event reaction failed: ${errorMessage(err)}`);
  }
}
