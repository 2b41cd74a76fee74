// Shows a given note in the notes feed, widening the view first so that the note is in it.
import type { NoteFilter } from "../../db/noteFilter";
import type { NotesRepository } from "../../db/notesRepository";
import type { Db } from "../../state/tarnlet";
import type { FeedStore } from "./feedStore";
import { readProjectView, selectProject, setShowArchived } from "../features/projectsOps";

export interface JumpToNoteDeps {
  notesRepo: Pick<NotesRepository, "getById">;
  stateDb: Pick<Db, "read" | "run">;
  notesFeedStore: FeedStore;
}

export async function jumpToNote(noteId: string, deps: JumpToNoteDeps): Promise<void> {
  const note = await deps.notesRepo.getById(noteId);
  if (note === undefined) return;
  const { stateDb } = deps;
  const before = readProjectView(stateDb);
  if (before.selectedProjectId !== undefined && before.selectedProjectId !== note.project_id) {
    stateDb.run(selectProject, undefined);
  }
  if (note.archived === 1 && !before.showArchived) stateDb.run(setShowArchived, true);
  const view = readProjectView(stateDb);
  const filter: NoteFilter = {};
  if (view.selectedProjectId !== undefined) filter.projectId = view.selectedProjectId;
  if (!view.showArchived) filter.archived = false;
  await deps.notesFeedStore.operations.jumpTo({
    noteId,
    filter: Object.keys(filter).length === 0 ? null : filter,
  });
}
