// The composer's own state: the project a new note goes to and the generation of the box (a new
// box, on a new empty draft, after every send); and per box the editor (or that a stand-in shows
// until it is made), a send in progress and the images read while it runs.
import type { Editor } from "@tiptap/core";
import { createStore } from "../../state/corvel";
import type { ComposeAttachment } from "../../stores/files/composeAttachment";

export function createComposerState(composeProjectId: string | null) {
  return createStore({ composeProjectId, boxKey: 0 }, ({ get, set }) => ({
    setComposeProjectId: {
      type: "sync",
      execute: (id: string | null) => set("composeProjectId", id),
    },
    nextBox: { type: "sync", execute: () => set("boxKey", get("boxKey") + 1) },
  }));
}

export type ComposerState = ReturnType<typeof createComposerState>;

/** `editorLater`: a stand-in shows until `makeEditor`. */
export function createComposeBoxState({ editorLater = false } = {}) {
  const initial = {
    editor: null as Editor | null,
    editorLater,
    /** Whether the editor takes the focus when it appears. */
    editorFocus: true,
    sending: false,
    /** While a send runs: the images read meanwhile, for the draft that follows. */
    lateImages: null as readonly ComposeAttachment[] | null,
  };
  return createStore(initial, ({ get, set }) => ({
    setEditor: { type: "sync", execute: (editor: Editor) => set("editor", editor) },
    /** `focus`: whether the editor takes the focus (the stand-in had it, or nothing had). */
    makeEditor: {
      type: "sync",
      execute: (focus: boolean) => {
        if (!get("editorLater")) return;
        set("editorFocus", focus);
        set("editorLater", false);
      },
    },
    setSending: { type: "sync", execute: (sending: boolean) => set("sending", sending) },
    setLateImages: {
      type: "sync",
      execute: (images: readonly ComposeAttachment[] | null) => set("lateImages", images),
    },
  }));
}

export type ComposeBoxState = ReturnType<typeof createComposeBoxState>;
