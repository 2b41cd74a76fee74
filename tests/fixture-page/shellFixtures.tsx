// The main window's frame on the fixture page: the ready gate's spinner, the first screen a
// logged-out start is taken to, and the sign-in screens. The stores are the real ones over
// stand-ins of what only the desktop host and the server have (the settings file, an account's
// notes store, the session flows' answers).
import { useMemo } from "react";
import type { ApiClient } from "../../app/api/client";
import { setArgon2Fn } from "../../app/crypto/argon2";
import { argon2id } from "../../app/crypto/argon2id";
import { leaveRegistration, patchRegistration } from "../../app/shell/registrationState";
import { SignInContext, type SignInFlows } from "../../app/shell/signInContext";
import "../../app/shell/styles.css";
import { App } from "../../app/shell/App";
import { AppThemeProvider } from "../../app/shell/AppThemeProvider";
import { LanguageProvider } from "../../app/shell/LanguageProvider";
import { type ShellStores, ShellStoresContext } from "../../app/shell/shellStores";
import { createAppEventsStore } from "../../app/sync/appEvents";
import type { DeviceSettingsFile } from "../../app/stores/device/deviceSettingsFile";
import { createSettingsStore } from "../../app/stores/page/settingsStore";
import { createSyncStore } from "../../app/sync/syncStore";
import { createUiStore } from "../../app/stores/page/uiStore";
import { sidebarShellStores } from "../../app/shell/sidebarTestSupport";
import { codeStepAddress } from "./fixtureAddresses";
import { shellNotesStandIn } from "./shellNotesStandIn";

type SyncStore = ReturnType<typeof createSyncStore>;

/** The frame's stores, ready or not; a fixture may change them before the frame mounts. */
export function fixtureStores(
  ready: boolean,
  notes = shellNotesStandIn(),
  setUpSync?: (sync: SyncStore) => void,
): ShellStores {
  const params = new URLSearchParams(location.search);
  // The settings file holds the scheme and language the page was opened with.
  const file = {
    get: async (key: string) => (key === "theme" ? params.get("scheme") : params.get("lang")) ?? undefined,
    set: async () => undefined,
  } as unknown as DeviceSettingsFile;
  const settings = createSettingsStore(file);
  void settings.operations.load();
  const appEvents = createAppEventsStore();
  appEvents.operations.setStoreReady(ready);
  const sync = createSyncStore();
  setUpSync?.(sync);
  const ui = createUiStore();
  return {
    appEvents,
    settings: () => settings,
    sync: () => sync,
    notes: () => notes,
    ui: () => ui,
    updateFlow: { installUpdate: async () => undefined },
    sidebar: sidebarShellStores().stores.sidebar,
  };
}

// The sign-up form derives its keys for real; the server's part answers at once.
setArgon2Fn(argon2id);
const fixtureApi = {
  register: async () => ({ registration_id: "0192f0c4-8e2a-7c3b-9d4e-5f6a7b8c9d0e" }),
  resendCode: async () => undefined,
} as unknown as ApiClient;
const fixtureFlows: SignInFlows = {
  loginAccount: () => Promise.reject(new Error("Invalid email or password")),
  createLocalNotebook: () => new Promise(() => undefined),
  getLocalNotebookKeys: async () => null,
  confirmRegistration: () => Promise.reject(new Error("Invalid verification code")),
  api: () => fixtureApi,
};

export function Shell({
  ready,
  at,
  setUpSync,
  stores: given,
}: {
  ready: boolean;
  at?: string;
  setUpSync?: (sync: SyncStore) => void;
  stores?: ShellStores;
}) {
  const stores = useMemo(() => {
    if (at) history.replaceState(null, "", `#${at}`);
    return given ?? fixtureStores(ready, undefined, setUpSync);
  }, [given, ready, at, setUpSync]);
  return (
    <ShellStoresContext.Provider value={stores}>
      <SignInContext.Provider value={fixtureFlows}>
        <AppThemeProvider>
          <LanguageProvider>
            <App />
          </LanguageProvider>
        </AppThemeProvider>
      </SignInContext.Provider>
    </ShellStoresContext.Provider>
  );
}

function notesPhase(sync: SyncStore) {
  sync.operations.setReconcilePhase("notes");
  sync.operations.setNotesProgress({ hydrated: 40, total: 200 });
}

/** The sign-up screen on its code step, as a screen shown again while a verify runs finds it. */
const registerCode = Object.assign(() => <Shell ready at="/register" />, {
  prepare: async () => {
    patchRegistration({
      email: codeStepAddress,
      step: 2,
      pending: {
        registrationId: "0192f0c4-8e2a-7c3b-9d4e-5f6a7b8c9d0e",
        email: codeStepAddress,
        salt: new Uint8Array(16),
        encryptedKeypairSeed: new Uint8Array(0),
        dataKey: new Uint8Array(32),
        argon2Memory: 0,
        argon2Iterations: 0,
        argon2Parallelism: 0,
      },
      verifying: true,
    });
    leaveRegistration();
    patchRegistration({ verifying: false });
  },
});

export const shellFixtures = {
  "ready-gate": () => <Shell ready={false} />,
  "first-screen": () => <Shell ready />,
  register: () => <Shell ready at="/register" />,
  "register-code": registerCode,
  syncing: () => <Shell ready at="/syncing" setUpSync={notesPhase} />,
};
