// This folder is the account's part of the settings screen: the profile, storage, local-notebook
// and sessions cards, and the change-password, delete-account and logout dialogs with their stores
// and the actions they ask of the session controller (this file).
//
// What the account dialogs and the logout ask of the session controller. The page's session
// flows by default; the fixture page and the tests hand in their own.
import { sessionFlows } from "../../stores/session/pageSessionFlows";
import type { NamedProject } from "../../stores/features/ownedSharedProjects";
import { requestPushAndWait } from "./pushPending";

export interface AccountActions {
  submitPasswordChange(current: string, next: string, rotate: boolean): Promise<void>;
  listOwnedSharedProjects(): Promise<readonly NamedProject[]>;
  deleteAccountAndData(password: string): Promise<void>;
  getPendingSummary(): Promise<{ notes: number; projects: number; attachments: number }>;
  logoutAccount(options: { skipServerLogout?: boolean; deleteLocalData?: boolean }): Promise<void>;
  /** Pushes everything pending and waits; a failure is ignored. */
  pushAndWait(): Promise<void>;
}

export const pageAccountActions: AccountActions = {
  submitPasswordChange: (current, next, rotate) => sessionFlows.submitPasswordChange(current, next, rotate),
  listOwnedSharedProjects: () => sessionFlows.listOwnedSharedProjects(),
  deleteAccountAndData: (password) => sessionFlows.deleteAccountAndData(password),
  getPendingSummary: () => sessionFlows.getPendingSummary(),
  logoutAccount: (options) => sessionFlows.logoutAccount(options),
  pushAndWait: requestPushAndWait,
};
