// The composer's paste of images: a paste that carries image files adds them as attachments and
// puts nothing into the text, even when the clipboard holds text as well.
import { Extension } from "@tiptap/core";
import { Plugin, PluginKey } from "@tiptap/pm/state";
import { errorMessage } from "../api/errors";
import { logger } from "../api/logger";
import type { ComposeAttachment } from "../stores/composeAttachment";
import { readPastedImages } from "./imageAttachments";
import { clipboardImageFiles } from "./imageFiles";

export interface ImagePasteOptions {
  onImagePaste: (attachments: ComposeAttachment[]) => void;
}

export const imagePasteKey = new PluginKey("imagePaste");

export const imagePaste = Extension.create<ImagePasteOptions>({
  name: "imagePaste",
  addOptions() {
    return { onImagePaste: () => undefined };
  },
  addProseMirrorPlugins() {
    const options = this.options;
    return [
      new Plugin({
        key: imagePasteKey,
        props: {
          handlePaste: (_view, event) => {
            const files = clipboardImageFiles(event.clipboardData);
            if (files.length === 0) return false;
            readPastedImages(files, options.onImagePaste).catch((err: unknown) => {
              void logger.error(`pasted image could not be read: ${errorMessage(err)}`);
            });
            return true;
          },
        },
      }),
    ];
  },
});
