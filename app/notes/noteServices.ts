// What the note dialogs and the panels over the notes screen read and run: the open account's
// stores, repositories and feeds, unless a host above hands in others (tests, the fixture page).
import { createContext, useContext } from "react";
import type { AttachmentsRepository, NotesRepository } from "../db";
import type { FeedRegistry } from "../stores/feedRegistry";
import type { NotesStore } from "../stores/notesStore";
import type { ReminderScheduler } from "../stores/reminderScheduler";
import {
  getAttachmentsRepo,
  getFeedRegistry,
  getNotesRepo,
  getNotesStore,
  getReminderScheduler,
  getUiStore,
} from "../stores/sessionState";
import type { UiStore } from "../stores/uiStore";
import { goToNote } from "./goToNote";

export interface NoteServices {
  ui: () => UiStore;
  notes: () => { operations: Pick<NotesStore["operations"], "setReminder" | "moveNote"> };
  /** The session's reminder scheduler while it runs. */
  reminderScheduler: () => Pick<ReminderScheduler, "requestPermission"> | null;
  attachments: () => Pick<AttachmentsRepository, "listByNoteId">;
  notesRepo: () => NotesRepository;
  feeds: () => Pick<FeedRegistry, "register" | "require">;
  goToNote: (noteId: string) => Promise<void>;
}

export const sessionNoteServices: NoteServices = {
  ui: getUiStore,
  notes: getNotesStore,
  reminderScheduler: getReminderScheduler,
  attachments: getAttachmentsRepo,
  notesRepo: getNotesRepo,
  feeds: getFeedRegistry,
  goToNote,
};

export const NoteServicesContext = createContext<NoteServices>(sessionNoteServices);

export const useNoteServices = (): NoteServices => useContext(NoteServicesContext);
