// A note card's own state for the life of its note: edit mode, the open dialog, the image viewer's
// position, the menu and its measured height, the tiles and whether the content is tall.
import { createStore } from "../../state/corvel";
import type { AttachmentTile } from "./attachmentTiles";
import type { MenuCorner } from "./noteMenuPlacement";

export type NoteCardDialog = "delete" | "move" | "reminder" | "debug";

export interface NoteCardState {
  editing: boolean;
  dialog: NoteCardDialog | null;
  /** The image viewer's position; null while it is closed. */
  viewerIndex: number | null;
  /** Where the menu is wanted; null while it is closed. */
  menu: MenuCorner | null;
  /** The open menu's measured height; null until measured. */
  menuHeight: number | null;
  /** null until the note's attachment rows are known. */
  tiles: AttachmentTile[] | null;
  /** Whether the content is over the collapsed height; null until measured. */
  tall: boolean | null;
}

const initial: NoteCardState = {
  editing: false,
  dialog: null,
  viewerIndex: null,
  menu: null,
  menuHeight: null,
  tiles: null,
  tall: null,
};

/** `preset`: a state to start from (the fixture page's pictures of an open menu or edit mode). */
export function createNoteCardState(preset: Partial<NoteCardState> = {}) {
  return createStore({ ...initial, ...preset }, ({ get, set }) => {
    const setter =
      <K extends keyof NoteCardState>(key: K) =>
      (value: NoteCardState[K]) =>
        set(key, value);
    return {
      setEditing: { type: "sync", execute: setter("editing") },
      setDialog: { type: "sync", execute: setter("dialog") },
      setViewerIndex: { type: "sync", execute: setter("viewerIndex") },
      openMenu: {
        type: "sync",
        execute: (corner: MenuCorner) => {
          set("menuHeight", null);
          set("menu", corner);
        },
      },
      closeMenu: { type: "sync", execute: () => set("menu", null) },
      setMenuHeight: { type: "sync", execute: setter("menuHeight") },
      setTiles: { type: "sync", execute: setter("tiles") },
      setTall: { type: "sync", execute: setter("tall") },
      /** The tile gone; the viewer closes when none is left. */
      dropTile: {
        type: "sync",
        execute: (id: string) => {
          const left = (get("tiles") ?? []).filter((tile) => tile.id !== id);
          set("tiles", left);
          if (left.length === 0) set("viewerIndex", null);
        },
      },
    } as const;
  });
}

export type NoteCardStateStore = ReturnType<typeof createNoteCardState>;
