// Test and fixture support: the settings screen over the frame's real page-wide stores (settings,
// sync, UI), a profile and notes store holding given values, the sessions feature with given rows,
// and the screen's services as the caller gives them. Not part of the product.
import type { ReactNode } from "react";
import { MemoryRouter } from "react-router";
import { sidebarShellStores } from "../../shell/sidebarTestSupport";
import { ShellStoresContext, type ShellNotesStore, type ShellStores } from "../../shell/shellStores";
import { createStore } from "../../state/corvel";
import { createDb } from "../../state/tarnlet";
import { DbProvider } from "../../state/tarnlet-react";
import { initialProfileState, type ProfileState, type ProfileStore } from "../../stores/session/profileStore";
import { sessions } from "../../stores/features/sessionsFeature";
import { sessionsLoaded } from "../../stores/features/sessionsOps";
import type { DeviceSession } from "../../stores/features/sessionsTables";
import type { AccountActions } from "../account/accountActions";
import { SettingsScreen } from "./SettingsScreen";
import { pageSettingsServices, SettingsServicesContext, type SettingsServices } from "./settingsServices";

export const sampleProfile: Partial<ProfileState> = {
  name: "Ann Example",
  email: "ann@example.com",
  fingerprint: "3f2a 9c01 77be 0d4e a1b2 c3d4 e5f6 0718",
  storageBytesUsed: 12_900_000,
  storageBytesLimit: 100 * 1024 * 1024,
  noteCount: 42,
  loaded: true,
};

/** Session answers that never arrive, with a summary of nothing pending. */
export const idleAccountActions: AccountActions = {
  submitPasswordChange: () => new Promise(() => {}),
  listOwnedSharedProjects: async () => [],
  deleteAccountAndData: () => new Promise(() => {}),
  getPendingSummary: async () => ({ notes: 0, projects: 0, attachments: 0 }),
  logoutAccount: async () => {},
  pushAndWait: async () => {},
};

function profileHolding(values: Partial<ProfileState>): ProfileStore {
  return createStore(
    { state: { ...initialProfileState, ...values }, projectProfiles: new Map() },
    ({ update }) => ({
      setName: {
        type: "async",
        concurrency: "enqueue",
        execute: async (name: string) => update("state", (s) => ({ ...s, name })),
      },
    }),
  ) as unknown as ProfileStore;
}

function notesHolding(isLocalOnly: boolean): ShellNotesStore {
  return createStore({ isLoggedIn: true, isLocalOnly, toast: null, clientOutdated: false }, () => ({
    confirmSession: { type: "async", concurrency: "cancelPrevious", execute: async (): Promise<void> => {} },
    dismissToast: { type: "sync", execute: (): void => {} },
    undo: { type: "async", concurrency: "enqueue", execute: async (): Promise<void> => {} },
  }));
}

export interface SettingsScreenSetup {
  profile?: Partial<ProfileState>;
  localOnly?: boolean;
  sessions?: readonly DeviceSession[];
  services?: Partial<SettingsServices>;
  /** The settings file's values (theme, language). */
  settingsFile?: (key: string) => string | undefined;
}

/** The screen's stores and tree; `wrap` puts providers (language, theme) around the screen. */
export function settingsScreenTree(setup: SettingsScreenSetup = {}, wrap = (node: ReactNode) => node) {
  const made = sidebarShellStores({ settingsFile: setup.settingsFile });
  const profile = profileHolding({ ...sampleProfile, ...setup.profile });
  const notes = notesHolding(setup.localOnly ?? false);
  const stores: ShellStores = {
    ...made.stores,
    notes: () => notes,
    sidebar: { ...made.stores.sidebar, profile: () => profile },
  };
  const db = createDb({ features: { sessions } });
  if (setup.sessions) db.run(sessionsLoaded, setup.sessions);
  const services: SettingsServices = {
    ...pageSettingsServices,
    accountActions: idleAccountActions,
    engine: () => null,
    openUrl: () => {},
    packages: () => [],
    ...setup.services,
  };
  const tree = (
    <ShellStoresContext.Provider value={stores}>
      <SettingsServicesContext.Provider value={services}>
        <DbProvider db={db}>
          <MemoryRouter initialEntries={["/settings"]}>{wrap(<SettingsScreen />)}</MemoryRouter>
        </DbProvider>
      </SettingsServicesContext.Provider>
    </ShellStoresContext.Provider>
  );
  return { tree, stores, profile, db, ui: made.ui, sync: stores.sync(), settings: stores.settings() };
}
