// The dialogs a note card opens and its jump to the main feed, which live beside the card: the
// image viewer, the move and debug dialogs, the reminder dialog and `goToNote`. Until they are
// here, the dialogs draw nothing and close at once, and `goToNote` jumps the notes feed itself.
import { useEffect } from "react";
import type { NoteRow } from "../db/rows";
import { jumpToNote } from "../stores/jumpToNote";
import { getFeed, getNotesRepo } from "../stores/sessionState";
import { stateDb } from "../stores/stateDb";

export interface ViewerAttachment {
  id: string;
  url: string;
}

export interface AttachmentViewerProps {
  attachments: ViewerAttachment[];
  initialIndex: number;
  onClose: () => void;
  onDelete?: (id: string) => void;
}

export interface MoveToProjectDialogProps {
  note: NoteRow;
  onClose: () => void;
}

export interface NoteDebugViewProps {
  note: NoteRow;
  contentHtml: string;
  onClose: () => void;
}

export interface ReminderDialogProps {
  noteId: string;
  onClose: () => void;
}

function ClosesAtOnce({ onClose }: { onClose: () => void }) {
  useEffect(() => onClose(), [onClose]);
  return null;
}

export const AttachmentViewer = (props: AttachmentViewerProps) => <ClosesAtOnce onClose={props.onClose} />;
export const MoveToProjectDialog = (props: MoveToProjectDialogProps) => (
  <ClosesAtOnce onClose={props.onClose} />
);
export const NoteDebugView = (props: NoteDebugViewProps) => <ClosesAtOnce onClose={props.onClose} />;
export const ReminderDialog = (props: ReminderDialogProps) => <ClosesAtOnce onClose={props.onClose} />;

export function goToNote(noteId: string): Promise<void> {
  return jumpToNote(noteId, { notesRepo: getNotesRepo(), stateDb, notesFeedStore: getFeed("notes") });
}
