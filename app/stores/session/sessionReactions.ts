// The application's own reaction to each application event. Events that only the screens show
// (a verification request, a logout, a sync error, deferred or held key rotations) have none.
import type { AppEventReactions, NotesChange } from "../../sync/appEvents";
import { applyNotesChange } from "./sessionRun";
import { account } from "./sessionState";
import { stateDb } from "../features/stateDb";

let sessionRevokedHandler: () => Promise<void> = async () => {};

/** Installs what a revoked session runs (the revocation flow). */
export function setSessionRevokedHandler(handler: () => Promise<void>): void {
  sessionRevokedHandler = handler;
}

function listsNotes(change: NotesChange): boolean {
  return [change.added, change.updated, change.deleted].some((ids) => ids !== undefined && ids.length > 0);
}

export const sessionReactions: AppEventReactions = {
  connected: async () => {
    // The check logs its own failures; a newer check replacing this one is none.
    await account.notesStore?.operations.checkClientVersion().promise.catch(() => {});
  },
  notesChanged: async (change) => {
    // Reminders set, moved or already due on another device: one scheduler pass per report.
    if (listsNotes(change)) void account.reminderScheduler?.reconcile();
    await applyNotesChange(change);
    const profiles = change.profiles;
    if (!profiles) return;
    const profileStore = account.profileStore;
    if (profiles.personal) {
      void profileStore?.operations.load().promise.catch(() => {});
      stateDb.ops.projects.loadProjects();
    }
    if (profiles.projects && profiles.projects.length > 0)
      await profileStore?.operations.handleProfileNotesChanged([...profiles.projects]).promise;
  },
  projectsChanged: () => stateDb.ops.projects.loadProjects(),
  storageChanged: (storage) => void account.profileStore?.operations.setStorage(storage),
  invitationsChanged: () => stateDb.ops.invitations.loadInvitations(),
  sessionRevoked: () => sessionRevokedHandler(),
};
