// The card a feed row and a search result show: the note card, unless a host above hands in
// another (tests).
import { type ComponentType, createContext, useContext } from "react";
import { NoteCard, type NoteCardProps } from "../card/NoteCard";

export type FeedNoteCardProps = NoteCardProps;

export const FeedNoteCardContext = createContext<ComponentType<FeedNoteCardProps>>(NoteCard);

export const useFeedNoteCard = (): ComponentType<FeedNoteCardProps> => useContext(FeedNoteCardContext);
