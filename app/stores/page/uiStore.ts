// stores/page/: the window's own stores and settings: the UI store, the settings, the language and
// texts, date labels, release notes, the update flow, the page's logging and page-wide hooks.

// The window's view state: the composer's draft and attachments, expanded and edited notes, the
// active feed and tab, the overlays, the sidebar, the zoom factor, the debug panel and the offer
// of an update. A new store is made for every opened account; zoom and sidebar outlive it in the
// web view's local storage.
import * as Y from "yjs";
import { loadDoc } from "../../docs/ydoc";
import { createStore } from "../../state/corvel";
import type { ComposeAttachment } from "../files/composeAttachment";
import {
  readViewValue,
  sidebarCollapsedStorageKey,
  writeViewValue,
  zoomStorageKey,
} from "../device/viewStorage";
import { defaultZoom, nextZoom, previousZoom, readStoredZoom } from "../device/zoom";

export type FeedView = "notes" | "todo" | "done" | "tag";

export type ActiveFeed =
  { view: "notes" | "todo" | "done" } | { view: "tag"; /** Lower case. */ tag: string };

/** A tag overlay to show: the tag as clicked and the note whose tag it was. */
export interface TagOverlayRequest {
  tag: string;
  /** The note to jump to. */
  jump: string;
}

export interface UiState {
  composeDraft: { ydoc: Y.Doc };
  composeAttachments: ComposeAttachment[];
  expandedNoteIds: string[];
  activeFeed: ActiveFeed | null;
  notesTab: string;
  tagOverlay: TagOverlayRequest | null;
  remindersOpen: boolean;
  sidebarCollapsed: boolean;
  zoomFactor: number;
  debugVisible: boolean;
  editingNoteIds: string[];
  updateAvailable: { version: string } | null;
}

/** The list with the id added or removed; the very same list when nothing changes. */
function toggledIds(ids: string[], id: string, present: boolean): string[] {
  const has = ids.includes(id);
  if (present === has) return ids;
  return present ? [...ids, id] : ids.filter((x) => x !== id);
}

function revokePreviews(attachments: readonly ComposeAttachment[]): void {
  for (const a of attachments) URL.revokeObjectURL(a.previewUrl);
}

export function createUiStore() {
  const initial: UiState = {
    composeDraft: { ydoc: new Y.Doc() },
    composeAttachments: [],
    expandedNoteIds: [],
    activeFeed: null,
    notesTab: "notes",
    tagOverlay: null,
    remindersOpen: false,
    sidebarCollapsed: readViewValue(sidebarCollapsedStorageKey) === "true",
    zoomFactor: readStoredZoom(),
    debugVisible: false,
    editingNoteIds: [],
    updateAvailable: null,
  };
  return createStore(initial, ({ get, set, update }) => {
    const setZoom = (factor: number) => {
      set("zoomFactor", factor);
      writeViewValue(zoomStorageKey, String(factor));
    };
    const replaceComposeDoc = (doc: Y.Doc) => {
      get("composeDraft").ydoc.destroy();
      set("composeDraft", { ydoc: doc });
    };
    return {
      addComposeAttachments: {
        type: "sync",
        execute: (added: readonly ComposeAttachment[]) =>
          update("composeAttachments", (list) => [...list, ...added]),
      },
      removeComposeAttachment: {
        type: "sync",
        execute: (index: number) => {
          const list = get("composeAttachments");
          const removed = list[index];
          if (!removed) return;
          URL.revokeObjectURL(removed.previewUrl);
          set(
            "composeAttachments",
            list.filter((_, i) => i !== index),
          );
        },
      },
      resetComposeDraft: {
        type: "sync",
        execute: () => {
          revokePreviews(get("composeAttachments"));
          replaceComposeDoc(new Y.Doc());
          set("composeAttachments", []);
        },
      },
      restoreComposeDraft: {
        type: "sync",
        execute: (update: Uint8Array) => {
          // Damaged bytes throw here and leave the current draft as it is.
          replaceComposeDoc(loadDoc(update));
        },
      },
      setNoteExpanded: {
        type: "sync",
        execute: ({ id, expanded }: { id: string; expanded: boolean }) =>
          update("expandedNoteIds", (ids) => toggledIds(ids, id, expanded)),
      },
      setActiveFeed: { type: "sync", execute: (feed: ActiveFeed) => set("activeFeed", feed) },
      setNotesTab: { type: "sync", execute: (tab: string) => set("notesTab", tab) },
      openTagOverlay: { type: "sync", execute: (overlay: TagOverlayRequest) => set("tagOverlay", overlay) },
      closeTagOverlay: { type: "sync", execute: () => set("tagOverlay", null) },
      openReminders: {
        type: "sync",
        execute: () => {
          set("tagOverlay", null);
          set("remindersOpen", true);
        },
      },
      closeReminders: { type: "sync", execute: () => set("remindersOpen", false) },
      toggleSidebar: {
        type: "sync",
        execute: () => {
          const collapsed = !get("sidebarCollapsed");
          set("sidebarCollapsed", collapsed);
          writeViewValue(sidebarCollapsedStorageKey, String(collapsed));
        },
      },
      zoomIn: { type: "sync", execute: () => setZoom(nextZoom(get("zoomFactor"))) },
      zoomOut: { type: "sync", execute: () => setZoom(previousZoom(get("zoomFactor"))) },
      resetZoom: { type: "sync", execute: () => setZoom(defaultZoom) },
      toggleDebug: { type: "sync", execute: () => set("debugVisible", !get("debugVisible")) },
      setNoteEditing: {
        type: "sync",
        execute: ({ id, editing }: { id: string; editing: boolean }) =>
          update("editingNoteIds", (ids) => toggledIds(ids, id, editing)),
      },
      setUpdateAvailable: {
        type: "sync",
        execute: (offer: { version: string } | null) => set("updateAvailable", offer),
      },
    };
  });
}

export type UiStore = ReturnType<typeof createUiStore>;
