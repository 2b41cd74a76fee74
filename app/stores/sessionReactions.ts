// The application's own reaction to each application event. Events that only the screens show
// (a verification request, a logout, a sync error, deferred or held key rotations) have none.
import type { AppEventReactions } from "./appEvents";
import { applyNotesChange } from "./sessionRun";
import { account } from "./sessionState";
import { stateDb } from "./stateDb";

let sessionRevokedHandler: () => Promise<void> = async () => {};

/** Installs what a revoked session runs (the revocation flow). */
export function setSessionRevokedHandler(handler: () => Promise<void>): void {
  sessionRevokedHandler = handler;
}

export const sessionReactions: AppEventReactions = {
  connected: async () => {
    // The check logs its own failures; a newer check replacing this one is none.
    await account.notesStore?.operations.checkClientVersion().promise.catch(() => {});
  },
  notesChanged: async (change) => {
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
