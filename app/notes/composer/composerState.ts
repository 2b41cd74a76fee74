// The composer's own state: the project a new note goes to and the generation of the box (a new
// box, on a new empty draft, after every send); and per box the editor, a send in progress and the
// images read while it runs.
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

export function createComposeBoxState() {
  const initial = {
    editor: null as Editor | null,
    sending: false,
    /** While a send runs: the images read meanwhile, for the draft that follows. */
    lateImages: null as readonly ComposeAttachment[] | null,
  };
  return createStore(initial, ({ set }) => ({
    setEditor: { type: "sync", execute: (editor: Editor) => set("editor", editor) },
    setSending: { type: "sync", execute: (sending: boolean) => set("sending", sending) },
    setLateImages: {
      type: "sync",
      execute: (images: readonly ComposeAttachment[] | null) => set("lateImages", images),
    },
  }));
}
