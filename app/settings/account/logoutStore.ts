// The logout of the settings screen: the push before it, the count of what stays unpushed, the
// confirmation with its delete-local-data switch, and the confirmation of deleting a local
// notebook. The page goes to the login screen before the session is torn down.
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { createStore } from "../../state/corvel";
import type { AccountActions } from "./accountActions";

export interface LogoutState {
  /** The confirmation shown: none, the logout or the local notebook's deletion. */
  confirming: "none" | "logout" | "deleteNotebook";
  /** Changes not yet on the server, counted when the confirmation opened; null when the count failed. */
  unpushed: number | null;
  deleteLocalData: boolean;
}

/** What stays unpushed; a count that fails is logged and given as unknown, so the logout still asks. */
async function countUnpushed(actions: AccountActions): Promise<number | null> {
  try {
    const p = await actions.getPendingSummary();
    return p.notes + p.projects + p.attachments;
  } catch (error) {
    void logger.error(`settings.logout: counting the unpushed changes failed: ${errorMessage(error)}`);
    return null;
  }
}

export function createLogoutStore(actions: AccountActions, navigate: (path: string) => void) {
  const initial: LogoutState = { confirming: "none", unpushed: 0, deleteLocalData: false };
  return createStore(initial, ({ get, update }) => {
    const leave = (options: { skipServerLogout?: boolean; deleteLocalData?: boolean }) => {
      update("confirming", () => "none");
      navigate("/login");
      void actions.logoutAccount(options);
    };
    return {
      /** Pushes and waits, counts what is left, then opens the confirmation. */
      start: {
        type: "sync",
        execute: () => {
          update("unpushed", () => 0);
          update("deleteLocalData", () => false);
          void (async () => {
            await actions.pushAndWait().catch(() => {});
            const unpushed = await countUnpushed(actions);
            update("unpushed", () => unpushed);
            update("confirming", () => "logout");
          })();
        },
      },
      startNotebookDeletion: { type: "sync", execute: () => update("confirming", () => "deleteNotebook") },
      setDeleteLocalData: { type: "sync", execute: (on: boolean) => update("deleteLocalData", () => on) },
      cancel: { type: "sync", execute: () => update("confirming", () => "none") },
      confirm: {
        type: "sync",
        execute: () => {
          const confirming = get("confirming");
          if (confirming === "logout") leave({ deleteLocalData: get("deleteLocalData") });
          else if (confirming === "deleteNotebook") leave({ skipServerLogout: true, deleteLocalData: true });
        },
      },
    };
  });
}

export type LogoutStore = ReturnType<typeof createLogoutStore>;
