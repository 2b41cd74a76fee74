// What the fixtures that draw a note card, a note dialog or a panel put behind it, as the page has
// no account: a UI store of their own, a notes store whose operations do nothing, no attachments,
// an empty notes repository with an empty "tag" feed over it, and no scheduler, push or opener.
// Each fixture replaces the parts it shows.
import type { NoteServices } from "../../app/notes/noteServices";
import { tagFeedName } from "../../app/notes/noteServices";
import { createStore } from "../../app/state/corvel";
import { createFeedRegistry } from "../../app/stores/feeds/feedRegistry";
import { createFeedStore } from "../../app/stores/feeds/feedStore";
import { createUiStore } from "../../app/stores/page/uiStore";
import { MemoryNotes } from "./memoryNotes";

export function standInNoteServices(parts: Partial<NoteServices> = {}): NoteServices {
  const ui = createUiStore();
  const repo = new MemoryNotes(0).repository();
  const registry = createFeedRegistry(() => repo);
  registry.register(tagFeedName, createFeedStore(repo));
  const nothing = { type: "async", concurrency: "enqueue", execute: async () => undefined } as const;
  const notes = createStore({ isLocalOnly: false }, () => ({
    toggleTask: nothing,
    toggleDone: nothing,
    bumpToToday: nothing,
    clearReminder: nothing,
    toggleArchived: nothing,
    deleteNote: nothing,
    setReminder: nothing,
    moveNote: nothing,
  }));
  return {
    ui: () => ui,
    notes: () => notes as unknown as ReturnType<NoteServices["notes"]>,
    attachments: () => ({ listByNoteId: async () => [], softDelete: async () => undefined }),
    notesRepo: () => repo,
    feeds: () => registry,
    goToNote: async () => undefined,
    reminderScheduler: () => null,
    readAttachment: async () => new Uint8Array(),
    pushPending: () => undefined,
    openUrl: async () => undefined,
    inlineEdit: () => ({ save: async () => undefined, cancel: async () => undefined }),
    ...parts,
  };
}
