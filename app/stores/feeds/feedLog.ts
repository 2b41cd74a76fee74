// The debug line every feed operation writes when it starts its work.
import { logger } from "../../host/logger";

import type { FeedState } from "./feedState";

/** "[feed-store] <operation>" with the window's shape and what the operation was asked for. */
export function logFeedOperation(
  operation: string,
  state: FeedState,
  request?: Record<string, unknown>,
): void {
  const notes = state.pages.reduce((n, p) => n + p.notes.length, 0);
  const summary = {
    pages: state.pages.length,
    notes,
    startIndex: state.startIndex,
    anchorId: state.anchorId,
    hasOlder: state.hasOlder,
    hasNewer: state.hasNewer,
    isLoading: state.isLoading,
    prependPending: state.prependPending,
    ...request,
  };
  logger.debug(`[feed-store] ${operation} ${JSON.stringify(summary)}`);
}
