// The composer on the Notes tab, sending into the feed shown above it.
import type { Project } from "../../stores/features/projectsTables";
import { Composer } from "./Composer";
import { type ComposeSubmitTarget, useComposeSubmit } from "./composeSubmit";
import type { NoteFeedView } from "../feed/noteFeedView";
import { useNotesScreenServices } from "../screen/notesScreenServices";

export interface NotesComposerProps {
  feedView: NoteFeedView;
  scroller: ComposeSubmitTarget["scroller"];
  /** The sidebar's selection: absent for all notes, null for the personal notes. */
  selectedProjectId: string | null | undefined;
  projects: readonly Project[];
}

export function NotesComposer({ feedView, scroller, selectedProjectId, projects }: NotesComposerProps) {
  const services = useNotesScreenServices();
  const onSubmit = useComposeSubmit(
    feedView,
    scroller,
    (note) => services.notes().operations.createNote(note).promise,
  );
  return <Composer onSubmit={onSubmit} selectedProjectId={selectedProjectId} projects={projects} />;
}
