// What every view of a note reaches outside itself, the note cards as much as the note dialogs and
// the panels over the notes screen: the UI and notes stores, the note's attachment rows and files,
// the feeds, the jump to the note in the main feed, the sync engine's push, the host's URL opener
// and the inline editor's save and cancel. The open account's own by default; tests and the fixture
// page hand in their own through the context.
import { createContext, useContext } from "react";
import { errorMessage } from "../api/errors";
import { logger } from "../host/logger";
import type { AttachmentsRepository, NotesRepository } from "../db";
import { invoke } from "../host/invoke";
import type { Store } from "../state/corvel";
import { attachmentFileCallbacks } from "../stores/files/attachmentFiles";
import type { FeedRegistry } from "../stores/feeds/feedRegistry";
import type { NotesStore } from "../stores/notes/notesStore";
import type { NotesStoreState } from "../stores/notes/notesStoreTypes";
import type { ReminderScheduler } from "../stores/reminders/reminderScheduler";
import {
  getAttachmentsDir,
  getAttachmentsRepo,
  getFeedRegistry,
  getNotesRepo,
  getNotesStore,
  getReminderScheduler,
  getSyncEngine,
  getUiStore,
} from "../stores/session/sessionState";
import type { UiStore } from "../stores/page/uiStore";
import { goToNote } from "./goToNote";
import { sessionInlineEditActions, type InlineEditActions } from "./card/inlineEditActions";

/** The shared feed the tag overlay shows and a card's tag click opens. */
export const tagFeedName = "tag";

/** The notes store's part the views read and run. */
export type NoteViewsNotesStore = Store<
  Pick<NotesStoreState, "isLocalOnly">,
  Pick<
    NotesStore["operations"],
    | "toggleTask"
    | "toggleDone"
    | "bumpToToday"
    | "clearReminder"
    | "toggleArchived"
    | "deleteNote"
    | "setReminder"
    | "moveNote"
  >
>;

export interface NoteServices {
  ui: () => UiStore;
  notes: () => NoteViewsNotesStore;
  attachments: () => Pick<AttachmentsRepository, "listByNoteId" | "softDelete">;
  notesRepo: () => NotesRepository;
  feeds: () => Pick<FeedRegistry, "register" | "require">;
  /** Shows the note in the main feed. */
  goToNote: (noteId: string) => Promise<void>;
  /** The session's reminder scheduler while it runs. */
  reminderScheduler: () => Pick<ReminderScheduler, "requestPermission"> | null;
  /** The attachment's file, whole. */
  readAttachment: (id: string) => Promise<Uint8Array>;
  /** Asks the running sync engine, if any, to push. */
  pushPending: () => void;
  openUrl: (url: string) => Promise<unknown>;
  inlineEdit: () => InlineEditActions;
}

export const sessionNoteServices: NoteServices = {
  ui: getUiStore,
  notes: getNotesStore,
  attachments: getAttachmentsRepo,
  notesRepo: getNotesRepo,
  feeds: getFeedRegistry,
  goToNote,
  reminderScheduler: getReminderScheduler,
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

export const NoteServicesContext = createContext<NoteServices>(sessionNoteServices);

export const useNoteServices = (): NoteServices => useContext(NoteServicesContext);
