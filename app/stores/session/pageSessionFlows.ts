// The page's one set of session flows, over the page's session controller. The controller runs
// the revocation flow through the handler installed here.
import { queueGuide } from "../features/guideOps";
import {
  getApiClient,
  getAppEventsStore,
  initStore,
  setSessionRevokedHandler,
  stateDb,
  startSyncEngine,
  switchToAccount,
  teardownStore,
} from "./session";
import type { SessionControl } from "./sessionControl";
import { createSessionFlows } from "./sessionFlows";
import { account, page } from "./sessionState";

const pageControl: SessionControl = {
  get api() {
    return getApiClient();
  },
  events: {
    loggedOut: () => getAppEventsStore().operations.loggedOut(undefined),
    setStoreReady: (ready) => getAppEventsStore().operations.setStoreReady(ready),
  },
  parts: () => ({
    accountRepo: account.accountRepo ?? null,
    keychain: account.keychain ?? null,
    registryFile: page.registryFile ?? null,
    notesStore: account.notesStore ?? null,
    db: account.db ?? null,
    profileStore: account.profileStore ?? null,
    projectsRepo: account.projectsRepo ?? null,
    currentUserId: account.currentUserId,
    attachmentsDir: account.attachmentsDir ?? null,
    syncEngine: account.syncEngine ?? null,
  }),
  switchToAccount,
  teardownStore,
  initStore,
  startSyncEngine,
  queueGuide: (guide) => stateDb.run(queueGuide, { guide }),
};

export const sessionFlows = createSessionFlows(pageControl);

/** Makes a revoked session run the revocation flow; part of the page wiring. */
export function installSessionFlows(): void {
  setSessionRevokedHandler(sessionFlows.handleSessionRevoked);
}
