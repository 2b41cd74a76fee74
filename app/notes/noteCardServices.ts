// What a note card reaches outside itself: the notes and UI stores, the "tag" feed, the note's
// attachment rows and files, the sync engine's push, the host's URL opener and the inline
// editor's save and cancel. The page's own objects by default; tests and the fixture page hand in
// their own through the context.
import { createContext, useContext } from "react";
import { errorMessage } from "../api/errors";
import { logger } from "../host/logger";
import type { AttachmentsRepository } from "../db/attachmentsRepository";
import type { Store } from "../state/corvel";
import type { FeedStore } from "../stores/feedStore";
import type { NotesStore } from "../stores/notesStore";
import type { NotesStoreState } from "../stores/notesStoreTypes";
import { getAttachmentsDir, getFeed, getSyncEngine } from "../stores/sessionState";
import { attachmentFileCallbacks } from "../stores/attachmentFiles";
import { invoke } from "../host/invoke";
import { sessionInlineEditActions, type InlineEditActions } from "./inlineEditActions";
import { sessionNoteViewServices, type NoteViewServices } from "./noteViewServices";

/** The notes store's part a card reads and runs. */
export type NoteCardNotesStore = Store<
  Pick<NotesStoreState, "isLocalOnly">,
  Pick<
    NotesStore["operations"],
    "toggleTask" | "toggleDone" | "bumpToToday" | "clearReminder" | "toggleArchived" | "deleteNote"
  >
>;

export interface NoteCardServices extends NoteViewServices<
  NoteCardNotesStore,
  Pick<AttachmentsRepository, "listByNoteId" | "softDelete">
> {
  /** The shared "tag" feed, which the tag overlay shows. */
  tagFeed: () => Pick<FeedStore, "operations">;
  /** The attachment's file, whole. */
  readAttachment: (id: string) => Promise<Uint8Array>;
  /** Asks the running sync engine, if any, to push. */
  pushPending: () => void;
  openUrl: (url: string) => Promise<unknown>;
  inlineEdit: () => InlineEditActions;
}

export const pageNoteCardServices: NoteCardServices = {
  ...sessionNoteViewServices,
  tagFeed: () => getFeed("tag"),
  readAttachment: (id) =>
    attachmentFileCallbacks(getAttachmentsDir(), {
      makeFolder: "once",
      removeOnlyExisting: true,
    }).readAttachment(id),
  pushPending: () => {
    getSyncEngine()
      ?.pushPending()
      .catch((error: unknown) =>
        logger.warn(`push after an attachment delete failed: ${errorMessage(error)}`),
      );
  },
  openUrl: (url) => invoke("plugin:opener|open_url", { url }),
  inlineEdit: sessionInlineEditActions,
};

export const NoteCardServicesContext = createContext<NoteCardServices>(pageNoteCardServices);

export function useNoteCardServices(): NoteCardServices {
  return useContext(NoteCardServicesContext);
}
