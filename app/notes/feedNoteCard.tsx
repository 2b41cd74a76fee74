// The card a feed row and a search result show, handed down so that a host above can put in its
// own. Until the note card lands, a plain card shows the note's text.
import { type ComponentType, createContext, useContext } from "react";
import type { NoteRow } from "../db";

export interface FeedNoteCardProps {
  note: NoteRow;
  highlight: boolean;
  /** Given only when the project pill is to be shown. */
  projectName?: string;
  projectColor?: string;
  projectArchived: boolean;
  ownerName?: string;
  shared: boolean;
  onJumpToNote?: (noteId: string) => void;
  doneList?: boolean;
}

function PlainNoteCard({ note, projectName, ownerName }: FeedNoteCardProps) {
  return (
    <article className="plain-note-card" data-note-id={note.id}>
      {(projectName !== undefined || ownerName !== undefined) && (
        <div className="plain-note-card-pills">
          {projectName !== undefined && <span data-pill="project">{projectName}</span>}
          {ownerName !== undefined && <span data-pill="owner">{ownerName}</span>}
        </div>
      )}
      <div className="ui-body-4">{note.plaintext}</div>
    </article>
  );
}

export const FeedNoteCardContext = createContext<ComponentType<FeedNoteCardProps>>(PlainNoteCard);

export const useFeedNoteCard = (): ComponentType<FeedNoteCardProps> => useContext(FeedNoteCardContext);
