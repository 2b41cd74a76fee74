// The delete-account dialog's state: the check for shared projects the user owns, the password,
// the error and whether the deletion runs. Made with the dialog and dropped with it.
import { errorMessage, HttpError } from "../../api/errors";
import { logger } from "../../host/logger";
import { createStore } from "../../state/corvel";
import type { NamedProject } from "../../stores/features/ownedSharedProjects";
import type { AccountActions } from "./accountActions";

export type OwnershipCheck =
  { status: "checking" } | { status: "failed" } | { status: "done"; blocking: readonly NamedProject[] };

export interface DeleteAccountState {
  check: OwnershipCheck;
  password: string;
  /** A translation key, or "" for none. */
  error: string;
  deleting: boolean;
}

export function createDeleteAccountStore(actions: AccountActions) {
  const initial: DeleteAccountState = {
    check: { status: "checking" },
    password: "",
    error: "",
    deleting: false,
  };
  return createStore(initial, ({ get, update }) => {
    let run = 0;
    const runCheck = () => {
      const mine = ++run;
      update("check", () => ({ status: "checking" }));
      actions.listOwnedSharedProjects().then(
        (blocking) => {
          if (mine === run) update("check", () => ({ status: "done", blocking }));
        },
        (err: unknown) => {
          void logger.error(`Checking owned shared projects failed: ${errorMessage(err)}`);
          if (mine === run) update("check", () => ({ status: "failed" }));
        },
      );
    };
    const canDelete = () => {
      const check = get("check");
      return (
        check.status === "done" && check.blocking.length === 0 && get("password") !== "" && !get("deleting")
      );
    };
    return {
      check: { type: "sync", execute: runCheck },
      setPassword: { type: "sync", execute: (password: string) => update("password", () => password) },
      /** Success keeps deleting: the route change that follows the logged-out event ends the dialog. */
      remove: {
        type: "sync",
        execute: () => {
          if (!canDelete()) return;
          update("error", () => "");
          update("deleting", () => true);
          actions.deleteAccountAndData(get("password")).catch((err: unknown) => {
            update("deleting", () => false);
            if (err instanceof HttpError && err.status === 401) {
              update("error", () => "settings.deleteAccount.incorrectPassword");
            } else if (err instanceof HttpError && err.status === 409) {
              update("error", () => "settings.deleteAccount.ownsSharedProjectsGeneric");
              runCheck();
            } else {
              void logger.error(`Account deletion failed: ${errorMessage(err)}`);
              update("error", () => "settings.deleteAccount.genericError");
            }
          });
        },
      },
    };
  });
}

export type DeleteAccountStore = ReturnType<typeof createDeleteAccountStore>;
