// The stores the window's frame reads, handed down from the boot. The page-wide ones are objects;
// the account's are read through getters, since every opened account brings new ones and the
// frame below the ready gate mounts anew each time.
import { createContext, useContext } from "react";
import type { Store } from "../state/corvel";
import type { AppEventsStore } from "../stores/appEvents";
import type { NotesStoreState } from "../stores/notesStoreTypes";
import type { SettingsStore } from "../stores/settingsStore";
import type { SyncStore } from "../stores/syncStore";
import type { UiStore } from "../stores/uiStore";

export interface ShellStores {
  appEvents: AppEventsStore;
  settings: () => SettingsStore;
  sync: () => SyncStore;
  notes: () => Store<Pick<NotesStoreState, "isLoggedIn" | "isLocalOnly">, unknown>;
  ui: () => UiStore;
}

export const ShellStoresContext = createContext<ShellStores | null>(null);

export function useShellStores(): ShellStores {
  const stores = useContext(ShellStoresContext);
  if (!stores) throw new Error("useShellStores outside a ShellStoresContext provider");
  return stores;
}
