// stores/features/: the reactive state database and its features (projects, the guide, invitations,
// the signed-in sessions): tables, operations, effects and hooks.

// The application's one reactive state database, made once per page from its features. An
// account's storage is bound into the features when it opens and unbound when it closes.
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { invitations } from "./invitationsFeature";
import { createDb, type ErrorInfo } from "../../state/tarnlet";
import { guide } from "./guideFeature";
import { projects } from "./projectsFeature";
import { sessions } from "./sessionsFeature";

/**
 * What the database reports: a task that failed (its feature has already marked the row failed),
 * a subscriber or watch that threw, an effect stopped for restarting without end. Each goes to the
 * log; none may become an uncaught error of the page.
 */
function logStateDbError(error: unknown, info: ErrorInfo): void {
  void logger.error(`stateDb.onError: ${info.source}: ${errorMessage(error)}`);
}

export const stateDb = createDb({
  features: { projects, sessions, invitations, guide },
  introspect: false,
  onError: logStateDbError,
});

export type StateDb = typeof stateDb;
