// The composer's paste of images: a paste that brings an image adds it as an attachment and puts
// nothing into the text, even when the clipboard holds text as well. Where the engine lists the
// clipboard's image files (chromium) they are taken at once. WebKitGTK lists none whatever the
// clipboard holds, so every other paste is held back and the host is asked for the clipboard's
// image; the text goes in only when none comes.
import { Extension } from "@tiptap/core";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import type { Slice } from "@tiptap/pm/model";
import type { EditorView } from "@tiptap/pm/view";
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import type { ComposeAttachment } from "../../stores/files/composeAttachment";
import { clipboardImageAttachment, readPastedImages } from "./imageAttachments";
import { clipboardImageFiles, readClipboardImage } from "./imageFiles";

export interface ImagePasteOptions {
  onImagePaste: (attachments: ComposeAttachment[]) => void;
}

export const imagePasteKey = new PluginKey("imagePaste");

function logFailure(err: unknown): void {
  void logger.error(`pasted image could not be read: ${errorMessage(err)}`);
}

/** What the editor does with a paste it keeps: the parsed slice in place of the selection. */
function insertPastedSlice(view: EditorView, slice: Slice): void {
  const { openStart, openEnd, content } = slice;
  const single = openStart === 0 && openEnd === 0 && content.childCount === 1 ? content.firstChild : null;
  const tr = single
    ? view.state.tr.replaceSelectionWith(single, false)
    : view.state.tr.replaceSelection(slice);
  view.dispatch(tr.scrollIntoView().setMeta("paste", true).setMeta("uiEvent", "paste"));
}

async function pasteThroughHost(
  view: EditorView,
  slice: Slice,
  onImagePaste: (attachments: ComposeAttachment[]) => void,
): Promise<void> {
  try {
    const png = await readClipboardImage();
    if (png) {
      onImagePaste([await clipboardImageAttachment(png)]);
      return;
    }
  } catch (err) {
    logFailure(err);
  }
  // No image, or one that could not come: the text is not lost.
  if (slice.size > 0 && !view.isDestroyed && view.editable) insertPastedSlice(view, slice);
}

export const imagePaste = Extension.create<ImagePasteOptions>({
  name: "imagePaste",
  // Last of the paste handlers: those that turn text into lists or code blocks keep the pastes
  // they take, with the clipboard data they read as the event comes.
  priority: 1,
  addOptions() {
    return { onImagePaste: () => undefined };
  },
  addProseMirrorPlugins() {
    const options = this.options;
    // One paste after the other, so that text goes in in the order it was pasted.
    let pastes = Promise.resolve();
    return [
      new Plugin({
        key: imagePasteKey,
        props: {
          handlePaste: (view, event, slice) => {
            const files = clipboardImageFiles(event.clipboardData);
            if (files.length > 0) {
              readPastedImages(files, options.onImagePaste).catch(logFailure);
              return true;
            }
            pastes = pastes.then(() => pasteThroughHost(view, slice, options.onImagePaste)).catch(logFailure);
            return true;
          },
        },
      }),
    ];
  },
});
