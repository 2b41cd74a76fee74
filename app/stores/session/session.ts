// stores/session/: the session controller (start-up, opening and closing an account, the sync
// engine's run) and the sign-in, sign-out and account-change flows over it, with the profile store
// each account gets.

// The session controller's public surface: the page wiring, opening and closing accounts,
// starting and stopping sessions, and the accessors of the current stores and repositories.
export { wirePage, type PageWiringOptions } from "./pageWiring";
export { accountFeedNames, initStore, loginDbFileName } from "./sessionInit";
export { setSessionRevokedHandler } from "./sessionReactions";
export {
  applyNotesChange,
  refreshFeedsAndCounts,
  startSession,
  startSyncEngine,
  stopSession,
} from "./sessionRun";
export {
  getAccountRepo,
  getApiClient,
  getAppEventsStore,
  getAttachmentsDir,
  getAttachmentsRepo,
  getCurrentUserId,
  getDb,
  getDraftsRepo,
  getFeed,
  getFeedRegistry,
  getNotesRepo,
  getNotesStore,
  getProfileStore,
  getProjectsRepo,
  getReminderScheduler,
  getSettingsStore,
  getSyncEngine,
  getSyncStore,
  getTagsRepo,
  getUiStore,
  getUpdateFlow,
  storeNotInitializedText,
} from "./sessionState";
export { stateDb, type StateDb } from "../features/stateDb";
export { switchToAccount, teardownStore } from "./sessionTeardown";
