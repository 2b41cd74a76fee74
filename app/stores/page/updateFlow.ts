// The page's side of the update flow: ask the host's updater for a signed package, keep the one on
// offer, and install it with one call that ends in a restart. The updater, its endpoint and its key
// belong to the host; the page needs only its three commands.
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { invoke as hostInvoke } from "../../host/invoke";

export type UpdateInvoke = (cmd: string, args?: Record<string, unknown>) => Promise<unknown>;

/** What "plugin:updater|check" answers when an update is on offer. */
export interface UpdateDescription {
  /** The host's handle of the offer, for its download-and-install. */
  rid: number;
  currentVersion: string;
  version: string;
  date: string;
  body: string;
  rawJson: unknown;
}

/** The offer as the update banner shows it. */
export interface UpdateOffer {
  version: string;
}

export interface UpdateFlowDeps {
  /** The UI store's `setUpdateAvailable`. */
  setUpdateAvailable: (offer: UpdateOffer | null) => void;
  /** The host call; the page's own `invoke` when absent. */
  invoke?: UpdateInvoke;
}

export interface UpdateFlow {
  /** Asks for an update and keeps it as the pending one; never fails, a failure only logs. */
  checkForUpdate(): Promise<void>;
  /** Installs the pending update and asks for the restart; without one does nothing. */
  installUpdate(): Promise<void>;
  /** The update the last successful check found. */
  pendingUpdate(): UpdateDescription | undefined;
}

function asUpdate(answer: unknown): UpdateDescription | null {
  if (answer === null || answer === undefined) return null;
  const u = answer as Partial<UpdateDescription>;
  if (typeof u.rid !== "number" || typeof u.version !== "string") {
    throw new Error("malformed update description");
  }
  return u as UpdateDescription;
}

export function createUpdateFlow(deps: UpdateFlowDeps): UpdateFlow {
  const invoke = deps.invoke ?? ((cmd, args) => hostInvoke(cmd, args));
  let pending: UpdateDescription | undefined;

  return {
    async checkForUpdate() {
      try {
        const update = asUpdate(await invoke("plugin:updater|check"));
        if (update === null) return;
        pending = update;
        deps.setUpdateAvailable({ version: update.version });
        void logger.info(`update available: ${update.version}`);
      } catch (e) {
        void logger.info(`update check failed: ${errorMessage(e)}`);
      }
    },

    async installUpdate() {
      const update = pending;
      if (update === undefined) return;
      // The host's updater sends no progress events, so none are asked for. A failure rejects
      // with the host's text and leaves the update pending, so that a retry downloads again.
      await invoke("plugin:updater|download_and_install", { rid: update.rid });
      await invoke("plugin:process|restart");
    },

    pendingUpdate: () => pending,
  };
}
