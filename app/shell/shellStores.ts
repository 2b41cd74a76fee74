// The stores the window's frame reads, handed down from the boot. The page-wide ones are objects;
// the account's are read through getters, since every opened account brings new ones and the
// frame below the ready gate mounts anew each time.
import { createContext, useContext } from "react";
import type { Store } from "../state/corvel";
import type { AppEventsStore } from "../sync/appEvents";
import type { NotesStore } from "../stores/notes/notesStore";
import type { NotesStoreState } from "../stores/notes/notesStoreTypes";
import type { SettingsStore } from "../stores/page/settingsStore";
import type { SyncStore } from "../sync/syncStore";
import type { UiStore } from "../stores/page/uiStore";
import type { SidebarStores } from "./sidebarStores";
import type { UpdateFlow } from "../stores/page/updateFlow";

/** What the frame reads and runs of the notes store. */
export type ShellNotesStore = Store<
  Pick<NotesStoreState, "isLoggedIn" | "isLocalOnly" | "toast" | "clientOutdated">,
  Pick<NotesStore["operations"], "confirmSession" | "dismissToast" | "undo">
>;

export interface ShellStores {
  appEvents: AppEventsStore;
  settings: () => SettingsStore;
  sync: () => SyncStore;
  notes: () => ShellNotesStore;
  ui: () => UiStore;
  updateFlow: Pick<UpdateFlow, "installUpdate">;
  sidebar: SidebarStores;
}

export const ShellStoresContext = createContext<ShellStores | null>(null);

export function useShellStores(): ShellStores {
  const stores = useContext(ShellStoresContext);
  if (!stores) throw new Error("useShellStores outside a ShellStoresContext provider");
  return stores;
}
