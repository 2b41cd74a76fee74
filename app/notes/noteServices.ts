// What the note dialogs and the panels over the notes screen read and run: the open account's
// stores, repositories and feeds, unless a host above hands in others (tests, the fixture page).
import { createContext, useContext } from "react";
import type { AttachmentsRepository, NotesRepository } from "../db";
import type { FeedRegistry } from "../stores/feedRegistry";
import type { NotesStore } from "../stores/notesStore";
import type { ReminderScheduler } from "../stores/reminderScheduler";
import { getFeedRegistry, getNotesRepo, getReminderScheduler } from "../stores/sessionState";
import { sessionNoteViewServices, type NoteViewServices } from "./noteViewServices";

export interface NoteServices extends NoteViewServices<
  { operations: Pick<NotesStore["operations"], "setReminder" | "moveNote"> },
  Pick<AttachmentsRepository, "listByNoteId">
> {
  /** The session's reminder scheduler while it runs. */
  reminderScheduler: () => Pick<ReminderScheduler, "requestPermission"> | null;
  notesRepo: () => NotesRepository;
  feeds: () => Pick<FeedRegistry, "register" | "require">;
}

export const sessionNoteServices: NoteServices = {
  ...sessionNoteViewServices,
  reminderScheduler: getReminderScheduler,
  notesRepo: getNotesRepo,
  feeds: getFeedRegistry,
};

export const NoteServicesContext = createContext<NoteServices>(sessionNoteServices);

export const useNoteServices = (): NoteServices => useContext(NoteServicesContext);
