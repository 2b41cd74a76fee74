// The card a feed row and a search result show: the note card, unless a host above hands in
// another (tests).
import { type ComponentType, createContext, useContext } from "react";
import type { NoteRow } from "../db";
import { NoteCard } from "./NoteCard";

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

export const FeedNoteCardContext = createContext<ComponentType<FeedNoteCardProps>>(NoteCard);

export const useFeedNoteCard = (): ComponentType<FeedNoteCardProps> => useContext(FeedNoteCardContext);
