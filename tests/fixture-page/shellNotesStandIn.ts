// The notes store as the window's frame reads it, for the fixture page, which has no account
// database behind it: the toast, the outdated flag and the session flag, with operations that
// only change these.
import type { ShellNotesStore } from "../../app/shell/shellStores";
import { createStore } from "../../app/state/corvel";
import type { NotesStoreState } from "../../app/stores/notes/notesStoreTypes";

type ShellNotesState = Pick<NotesStoreState, "isLoggedIn" | "isLocalOnly" | "toast" | "clientOutdated">;

export function shellNotesStandIn(initial: Partial<ShellNotesState> = {}): ShellNotesStore {
  const state: ShellNotesState = {
    isLoggedIn: false,
    isLocalOnly: false,
    toast: null,
    clientOutdated: false,
    ...initial,
  };
  return createStore(state, ({ get, set }) => ({
    confirmSession: { type: "async", concurrency: "cancelPrevious", execute: async (): Promise<void> => {} },
    dismissToast: {
      type: "sync",
      execute: (id: string): void => {
        if (get("toast")?.id === id) set("toast", null);
      },
    },
    undo: {
      type: "async",
      concurrency: "enqueue",
      execute: async (): Promise<void> => set("toast", null),
    },
  }));
}
