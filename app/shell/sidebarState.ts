// The sidebar's own state for the life of its mount: which dialog or menu is open and for which
// project, and whether the archived section is unfolded.
import { createStore } from "../state/corvel";
import type { Project } from "../stores/features/projectsTables";

export interface ProjectMenu {
  project: Project;
  x: number;
  y: number;
}

export interface SidebarState {
  creating: boolean;
  archivedOpen: boolean;
  editing: Project | null;
  membersOf: Project | null;
  invitationsOpen: boolean;
  menu: ProjectMenu | null;
  confirming: Project | null;
}

const initial: SidebarState = {
  creating: false,
  archivedOpen: false,
  editing: null,
  membersOf: null,
  invitationsOpen: false,
  menu: null,
  confirming: null,
};

/** `preset`: a state to start from (the fixture page's pictures of open menus and dialogs). */
export function createSidebarState(preset: Partial<SidebarState> = {}) {
  return createStore({ ...initial, ...preset }, ({ get, set }) => {
    const setter =
      <K extends keyof SidebarState>(key: K) =>
      (value: SidebarState[K]) =>
        set(key, value);
    return {
      setCreating: { type: "sync", execute: setter("creating") },
      toggleArchived: { type: "sync", execute: () => set("archivedOpen", !get("archivedOpen")) },
      setEditing: { type: "sync", execute: setter("editing") },
      setMembersOf: { type: "sync", execute: setter("membersOf") },
      setInvitationsOpen: { type: "sync", execute: setter("invitationsOpen") },
      setMenu: { type: "sync", execute: setter("menu") },
      setConfirming: { type: "sync", execute: setter("confirming") },
    } as const;
  });
}

export type SidebarStateStore = ReturnType<typeof createSidebarState>;
