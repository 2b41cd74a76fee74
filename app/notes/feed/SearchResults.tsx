// The notes store's search results, newest first: each a row of its date, a line and the card
// with its project's pill; a press on a row takes the user to the note. The cards of the results
// read so far are drawn; when the list's end comes into view the next results are read.
import { useEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { useStoreValue } from "../../state/corvel-react";
import { dateLabel } from "../../stores/page/dateLabel";
import { Divider } from "../../ui/Divider";
import { ErrorBoundary } from "../../ui/ErrorBoundary";
import { Text } from "../../ui/Text";
import { useFeedNoteCard } from "./feedNoteCard";
import { searchIdsRead } from "../../stores/feeds/searchResults";
import { noteBadges, type ProjectFacts } from "./cardProjectFacts";
import type { NotesScreenNotesStore } from "../screen/notesScreenServices";

export interface SearchResultsProps extends ProjectFacts {
  store: NotesScreenNotesStore;
  onSelect: (noteId: string) => void;
}

export function SearchResults({ store, onSelect, ...facts }: SearchResultsProps) {
  const { t } = useTranslation();
  const notes = useStoreValue(store, "notes");
  const ids = useStoreValue(store, "searchResultIds");
  const more = searchIdsRead(ids, notes) < ids.length;
  const Card = useFeedNoteCard();
  const end = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const element = end.current;
    if (!more || element === null || typeof IntersectionObserver === "undefined") return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting))
          void store.operations.loadMoreSearchResults().promise.catch(() => {});
      },
      { rootMargin: "600px 0px" },
    );
    observer.observe(element);
    return () => observer.disconnect();
  }, [more, notes, store]);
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
      {more && <div ref={end} className="search-results-end" aria-hidden />}
    </div>
  );
}
