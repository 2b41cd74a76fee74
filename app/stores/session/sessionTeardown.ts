// Closing an account: its session stops, its features are unbound and reset, every store,
// repository and handle of it is dropped, and its database is closed or deleted. The page-wide
// objects stay for the next account.
import { closeDatabase, deleteDatabase } from "../../db";
import { registerQueryPlanRunner } from "../../db/queryPlan";

import { announceAccountClosed } from "./accountClosed";
import { getAppEventsStore } from "../../sync/appEvents";
import { flushAllDrafts, setDraftsRepository } from "../files/draftAutosave";
import type { NotesStore } from "../notes/notesStore";
import { initStore, openingSettled } from "./sessionInit";
import { stopSession } from "./sessionRun";
import { account, clearAccountItems, getFeedRegistry, page } from "./sessionState";
import { stateDb } from "../features/stateDb";

function unbindFeatures(): void {
  stateDb.ops.guide.unbindGuideStorage();
  stateDb.ops.guide.resetGuide();
  stateDb.ops.projects.unbindProjectStorage();
  stateDb.ops.projects.resetProjects();
  stateDb.ops.sessions.unbindSessionsClient();
  stateDb.ops.sessions.resetSessions();
  stateDb.ops.invitations.unbindInvitationStorage();
  stateDb.ops.invitations.resetInvitations();
}

/** Drops the open account; with `deleteDb` its database file and companions are removed too. */
export async function teardownStore(deleteDb = false): Promise<void> {
  await openingSettled();
  // The newest typing is written while the database is still open.
  const draftWrites = flushAllDrafts();
  unbindFeatures();
  account.unsubscribeLoggedIn?.();
  await stopSession();
  // Work under way (a feature's task aborted above, a note half written, a feed page being read)
  // goes on to its next statement: it ends while the database is still open, not against a
  // closed one.
  await stateDb.settled();
  const { notesStore, profileStore, attachmentSweep } = account;
  await Promise.all([
    notesStore?.settled(),
    profileStore?.settled(),
    getFeedRegistry().settled(),
    attachmentSweep?.settled(),
  ]);
  // Only now: an engine that was still finishing a reconcile would otherwise write into the
  // reset store, and the next account would skip its first sync.
  page.syncStore?.operations.reset();
  // The engine has stopped: nothing the account reported arrives after this.
  announceAccountClosed();
  registerQueryPlanRunner(undefined);
  getFeedRegistry().clear();
  clearAccountItems();
  await draftWrites;
  setDraftsRepository(null);
  await (deleteDb ? deleteDatabase() : closeDatabase());
}

/**
 * Closes the open account and opens the one of `userId`. The window shows its spinner meanwhile:
 * nothing may read the account's stores between the teardown and the next `initStore`.
 */
export async function switchToAccount(userId: string): Promise<NotesStore> {
  getAppEventsStore().operations.setStoreReady(false);
  await teardownStore();
  return initStore(userId);
}
