// The notes store's session side: the session flags, resuming and confirming a saved session, and
// the client version check. None of the three runs watches its abort signal: a newer call
// cancels only the older call's handle.
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { compareVersions } from "../../db";
import type { StoreContext } from "../../state/corvel";

import type { NotesStoreDeps, NotesStoreState } from "./notesStoreTypes";

type SessionDeps = Pick<
  NotesStoreDeps,
  "api" | "accountRepo" | "keychain" | "onNewerVersion" | "onSessionInvalid" | "onSessionResumed"
>;

export function notesSessionOperations(
  deps: SessionDeps,
  { get, set }: Pick<StoreContext<NotesStoreState>, "get" | "set">,
) {
  return {
    setLoggedIn: { type: "sync" as const, execute: (value: boolean): void => set("isLoggedIn", value) },

    setLocalOnly: { type: "sync" as const, execute: (value: boolean): void => set("isLocalOnly", value) },

    checkClientVersion: {
      type: "async" as const,
      concurrency: "cancelPrevious" as const,
      execute: async (): Promise<void> => {
        const current = deps.api.appVersion;
        if (!current) return;
        let info;
        try {
          info = await deps.api.getVersionInfo();
        } catch (e) {
          void logger.info(`checkClientVersion: version fetch failed: ${errorMessage(e)}`);
          return;
        }
        const latest = info.latest_desktop_version;
        if (compareVersions(current, info.min_client_version) < 0) {
          set("clientOutdated", true);
          deps.onNewerVersion(latest);
        } else if (compareVersions(current, latest) < 0) {
          deps.onNewerVersion(latest);
        }
      },
    },

    resumeSession: {
      type: "async" as const,
      concurrency: "cancelPrevious" as const,
      execute: async (): Promise<void> => {
        const account = await deps.accountRepo.get();
        if (account === undefined) {
          void logger.info("resumeSession: no account found");
          return;
        }
        const key = await deps.keychain.getDataKey();
        if (key === null) {
          void logger.info("resumeSession: no data key in keychain");
          return;
        }
        if (account.local_only) set("isLocalOnly", true);
        else deps.api.setSessionToken(account.session_token);
        deps.accountRepo.setDataKey(key);
        deps.onSessionResumed?.(account);
        // Last: its subscribers start the session's services.
        set("isLoggedIn", true);
      },
    },

    confirmSession: {
      type: "async" as const,
      concurrency: "cancelPrevious" as const,
      execute: async (): Promise<void> => {
        if (!get("isLoggedIn") || get("isLocalOnly")) return;
        const result = await deps.api.validateSession();
        void logger.info(`confirmSession: validateSession=${result}`);
        if (get("isLoggedIn") && result === "invalid") deps.onSessionInvalid();
      },
    },
  };
}
