// The application's one reactive state database, made once per page from its features. An
// account's storage is bound into the features when it opens and unbound when it closes.
import { invitations } from "../sharing/invitationsFeature";
import { createDb } from "../state/tarnlet";
import { guide } from "./guideFeature";
import { projects } from "./projectsFeature";
import { sessions } from "./sessionsFeature";

export const stateDb = createDb({ features: { projects, sessions, invitations, guide }, introspect: false });

export type StateDb = typeof stateDb;
