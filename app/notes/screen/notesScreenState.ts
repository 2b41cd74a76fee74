// The notes screen's own state for the life of its mount: the search text, where the filter menu
// is open and the count its confirmation asks about.
import { createStore } from "../../state/corvel";

export interface MenuPosition {
  x: number;
  y: number;
}

export interface NotesScreenState {
  searchText: string;
  /** The filter menu's top-right corner wanted, or null while it is closed. */
  menu: MenuPosition | null;
  /** The done tasks the archive confirmation asks about, or null while it is not shown. */
  confirmCount: number | null;
}

const initial: NotesScreenState = { searchText: "", menu: null, confirmCount: null };

/** `preset`: a state to start from (the fixture page's pictures of the open menu). */
export function createNotesScreenState(preset: Partial<NotesScreenState> = {}) {
  return createStore({ ...initial, ...preset }, ({ set }) => ({
    setSearchText: { type: "sync", execute: (text: string) => set("searchText", text) },
    openMenu: { type: "sync", execute: (position: MenuPosition) => set("menu", position) },
    closeMenu: {
      type: "sync",
      execute: () => {
        set("menu", null);
        set("confirmCount", null);
      },
    },
    setConfirmCount: { type: "sync", execute: (count: number | null) => set("confirmCount", count) },
  }));
}

export type NotesScreenStateStore = ReturnType<typeof createNotesScreenState>;
