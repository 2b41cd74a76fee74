// What the screens keep for the whole page but learned from one account (the key verification
// reports, say) is dropped when that account closes: its holders register here, and the session
// controller tells them once the account's engine has stopped, so no late report of it follows.
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";

const listeners = new Set<() => void>();

/** Calls `listener` after every account closes (logout, switch, deletion); answers the stop. */
export function onAccountClosed(listener: () => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}

export function announceAccountClosed(): void {
  for (const listener of [...listeners]) {
    try {
      listener();
    } catch (error) {
      void logger.error(`session.announceAccountClosed: ${errorMessage(error)}`);
    }
  }
}
