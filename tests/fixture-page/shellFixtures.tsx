// The main window's frame on the fixture page: the ready gate's spinner, and the first screen a
// logged-out start is taken to. The stores are the real ones over stand-ins of what only the
// desktop host has (the settings file, an account's notes store).
import { useMemo } from "react";
import "../../app/shell/styles.css";
import { App } from "../../app/shell/App";
import { AppThemeProvider } from "../../app/shell/AppThemeProvider";
import { LanguageProvider } from "../../app/shell/LanguageProvider";
import { type ShellStores, ShellStoresContext } from "../../app/shell/shellStores";
import { createAppEventsStore } from "../../app/stores/appEvents";
import type { DeviceSettingsFile } from "../../app/stores/deviceSettingsFile";
import { createSettingsStore } from "../../app/stores/settingsStore";
import { createSyncStore } from "../../app/stores/syncStore";
import { createUiStore } from "../../app/stores/uiStore";
import { sidebarShellStores } from "../../app/shell/sidebarTestSupport";
import { shellNotesStandIn } from "./shellNotesStandIn";

function fixtureStores(ready: boolean): ShellStores {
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
  const notes = shellNotesStandIn();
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

function Shell({ ready }: { ready: boolean }) {
  const stores = useMemo(() => fixtureStores(ready), [ready]);
  return (
    <ShellStoresContext.Provider value={stores}>
      <AppThemeProvider>
        <LanguageProvider>
          <App />
        </LanguageProvider>
      </AppThemeProvider>
    </ShellStoresContext.Provider>
  );
}

export const shellFixtures = {
  "ready-gate": () => <Shell ready={false} />,
  "first-screen": () => <Shell ready />,
};
