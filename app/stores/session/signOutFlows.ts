// Leaving a session: logging out (keeping or deleting the account's local data), the reaction to
// a revoked session, and the count of local work a logout would leave unsent.
import { noteProjector } from "../../docs";
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { invoke } from "../../host/invoke";
import { AttachmentsRepository, NotesRepository, ProjectsRepository } from "../../db";
import { countPendingChanges, type PendingSummary } from "../../sync";
import { forgetRegistryAccount, recordAccountLogout } from "../device/registryFile";
import type { FlowContext } from "./sessionControl";

export interface LogoutOptions {
  /** The server session is already gone (revoked, or the account deleted). */
  skipServerLogout?: boolean;
  /** Delete the database, the attachments and the registry entry. */
  deleteLocalData?: boolean;
}

async function removeFolder(dir: string): Promise<void> {
  if (await invoke<boolean>("plugin:fs|exists", { path: dir })) {
    await invoke("plugin:fs|remove", { path: dir, options: { recursive: true } });
  }
}

export function signOutFlows(ctx: FlowContext) {
  const { control } = ctx;

  async function logoutAccount(options: LogoutOptions = {}): Promise<void> {
    return ctx.oneAtATime(() => closeAccount(options));
  }

  async function closeAccount(options: LogoutOptions): Promise<void> {
    // A logout ends the server session, whose "revoked" push and failing probes must not start
    // a second logout in the middle of this one.
    ctx.revocationHandled = true;
    if (!options.skipServerLogout) {
      try {
        await control.api.logout();
      } catch (error) {
        logger.warn(`server logout failed: ${errorMessage(error)}`);
      }
    }
    control.api.clearSessionToken();
    const { currentUserId, attachmentsDir, keychain } = control.parts();
    await keychain?.clearDataKey();
    control.events.setStoreReady(false);
    await control.teardownStore(options.deleteLocalData ?? false);
    const registryFile = control.parts().registryFile;
    if (currentUserId !== undefined && registryFile) {
      if (options.deleteLocalData) {
        if (attachmentsDir) {
          try {
            await removeFolder(attachmentsDir);
          } catch (error) {
            logger.error(`delete attachments failed: ${errorMessage(error)}`);
          }
        }
        await forgetRegistryAccount(registryFile, currentUserId);
      } else {
        await recordAccountLogout(registryFile, currentUserId);
      }
    }
    await control.initStore();
  }

  async function handleSessionRevoked(): Promise<void> {
    if (ctx.revocationHandled) return;
    ctx.revocationHandled = true;
    void control.events.loggedOut();
    try {
      await logoutAccount({ skipServerLogout: true });
    } catch (error) {
      logger.error(`session revoked: local logout failed: ${errorMessage(error)}`);
    }
  }

  async function getPendingSummary(): Promise<PendingSummary> {
    const { syncEngine, notesStore, db, projectsRepo } = control.parts();
    if (syncEngine) return syncEngine.pendingSummary();
    // A server session whose engine has not started yet (the first moments after a sign-in or a
    // start) still has its unsent changes in the database. A local notebook sends nothing.
    const serverSession = notesStore?.get("isLoggedIn") === true && !notesStore.get("isLocalOnly");
    if (!serverSession || !db) return { notes: 0, projects: 0, attachments: 0 };
    return countPendingChanges({
      notesRepo: new NotesRepository(db, noteProjector),
      projectsRepo: projectsRepo ?? new ProjectsRepository(db),
      attachmentsRepo: new AttachmentsRepository(db),
    });
  }

  return { logoutAccount, handleSessionRevoked, getPendingSummary };
}
