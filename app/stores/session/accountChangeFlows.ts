// Changing the account itself: a new password (with or without a key rotation), and deleting the
// account with everything this device holds of it.
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { changeAccountPassword, deleteAccountWithPassword } from "../../crypto";
import { getDeviceName } from "../device/deviceName";
import { findOwnedSharedProjects, type NamedProject } from "../features/ownedSharedProjects";
import type { FlowContext } from "./sessionControl";
import { notLoggedInText, requireParts, storeSessionRow } from "./sessionParts";
import type { LogoutOptions } from "./signOutFlows";

export function accountChangeFlows(
  ctx: FlowContext,
  logoutAccount: (options: LogoutOptions) => Promise<void>,
) {
  const { control } = ctx;

  async function submitPasswordChange(current: string, next: string, rotate = false): Promise<void> {
    const { accountRepo, keychain, db } = requireParts(
      control.parts(),
      ["accountRepo", "keychain", "db"],
      notLoggedInText,
    );
    const account = await accountRepo.get();
    const dataKey = accountRepo.getDataKey();
    if (!account || !dataKey) throw new Error(notLoggedInText);
    // A rotation ends every session of the account, this one's socket included: that
    // revocation is the change itself, not a reason to log out.
    ctx.revocationHandled = true;
    try {
      const session = await changeAccountPassword(control.api, {
        currentPassword: current,
        newPassword: next,
        account,
        dataKey,
        rotate,
        deviceName: await getDeviceName(),
      });
      control.api.setSessionToken(session.session_token);
      await storeSessionRow(db, accountRepo, session, { syncClock: false });
      await keychain.setDataKey(session.dataKey);
      accountRepo.setDataKey(session.dataKey);
      await control.parts().profileStore?.operations.loadAccount();
    } finally {
      ctx.revocationHandled = false;
    }
  }

  async function listOwnedSharedProjects(): Promise<NamedProject[]> {
    const { projectsRepo, currentUserId } = requireParts(
      control.parts(),
      ["projectsRepo", "currentUserId"],
      notLoggedInText,
    );
    return findOwnedSharedProjects(control.api, await projectsRepo.listAll(), currentUserId);
  }

  async function deleteAccountAndData(password: string): Promise<void> {
    const accountRepo = control.parts().accountRepo;
    const account = await accountRepo?.get();
    if (!account) throw new Error(notLoggedInText);
    ctx.revocationHandled = true;
    try {
      await deleteAccountWithPassword(control.api, { password, account });
    } catch (error) {
      ctx.revocationHandled = false;
      throw error;
    }
    void control.events.loggedOut();
    try {
      await logoutAccount({ skipServerLogout: true, deleteLocalData: true });
    } catch (error) {
      logger.error(`account deletion: local wipe failed: ${errorMessage(error)}`);
    }
  }

  return { submitPasswordChange, listOwnedSharedProjects, deleteAccountAndData };
}
