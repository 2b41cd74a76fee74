// The notes store's search results, newest first: each a row of its date, a line and the card
// with its project's pill; a press on a row takes the user to the note.
import { useTranslation } from "react-i18next";
import { useStoreValue } from "../state/corvel-react";
import { dateLabel } from "../stores/dateLabel";
import { Divider } from "../ui/Divider";
import { ErrorBoundary } from "../ui/ErrorBoundary";
import { Text } from "../ui/Text";
import { useFeedNoteCard } from "./feedNoteCard";
import { noteBadges, type ProjectFacts } from "./noteBadges";
import type { NotesScreenNotesStore } from "./notesScreenServices";

export interface SearchResultsProps extends ProjectFacts {
  store: NotesScreenNotesStore;
  onSelect: (noteId: string) => void;
}

export function SearchResults({ store, onSelect, ...facts }: SearchResultsProps) {
  const { t } = useTranslation();
  const notes = useStoreValue(store, "notes");
  const Card = useFeedNoteCard();
  if (notes.length === 0) {
    return (
      <Text as="div" size={3} color="color11" className="notes-empty">
        {t("notes.noResults")}
      </Text>
    );
  }
  return (
    <div className="search-results" role="list">
      {notes.map((note) => (
        <div
          key={note.id}
          role="listitem"
          className="search-result note-feed-row"
          data-note-id={note.id}
          onClick={() => onSelect(note.id)}
        >
          <Text as="div" size={2} color="color11" className="note-date-rail">
            {dateLabel(note)}
          </Text>
          <Divider vertical />
          <div className="note-feed-card">
            <ErrorBoundary>
              <Card note={note} highlight={false} {...noteBadges(note, facts)} />
            </ErrorBoundary>
          </div>
        </div>
      ))}
    </div>
  );
}
