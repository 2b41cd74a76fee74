// The settings screen's own state: which of its dialogs is open, the confirmation a panel asked
// for, and the refresh from the server (its confirmation, the forced reconcile, its failure).
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { createStore } from "../../state/corvel";
import type { ShownText } from "../../ui/shownText";
import type { ConfirmRequest } from "./confirmRequest";

export type SettingsDialog =
  "none" | "displayName" | "changePassword" | "deleteAccount" | "releaseNotes" | "bugReport" | "refresh";

export interface SettingsScreenState {
  dialog: SettingsDialog;
  /** What a panel (the sessions) asked the screen to confirm; null while nothing is asked. */
  confirmRequest: ConfirmRequest | null;
}

export interface RefreshDeps {
  /** The running sync engine, or null when none runs. */
  engine: () => { forceReconcile(): Promise<void> } | null;
  /** The Data card's error line (null clears it). */
  showError: (text: ShownText | null) => void;
}

export function createSettingsScreenStore(deps: RefreshDeps) {
  const initial: SettingsScreenState = { dialog: "none", confirmRequest: null };
  return createStore(initial, ({ get, update }) => ({
    open: { type: "sync", execute: (dialog: SettingsDialog) => update("dialog", () => dialog) },
    close: { type: "sync", execute: () => update("dialog", () => "none") },
    ask: { type: "sync", execute: (request: ConfirmRequest) => update("confirmRequest", () => request) },
    /** Runs the asked confirmation's action, then drops it. */
    confirmAsked: {
      type: "sync",
      execute: () => {
        const request = get("confirmRequest");
        request?.onConfirm();
        update("confirmRequest", () => null);
      },
    },
    dropAsked: { type: "sync", execute: () => update("confirmRequest", () => null) },
    /** The refresh confirmed: closes the dialog, clears the error and waits for the forced reconcile. */
    refresh: {
      type: "async",
      concurrency: "deduplicate",
      execute: async (): Promise<void> => {
        update("dialog", () => "none");
        deps.showError(null);
        const engine = deps.engine();
        if (!engine) return;
        try {
          await engine.forceReconcile();
        } catch (err) {
          void logger.error(`Refresh failed: ${errorMessage(err)}`);
          deps.showError({ key: "settings.data.refreshFailed" });
        }
      },
    },
  }));
}

export type SettingsScreenStore = ReturnType<typeof createSettingsScreenStore>;
