// The Search tab: a focused field and, from three characters on, the results.
import { useTranslation } from "react-i18next";
import { useStoreValue } from "../../state/corvel-react";
import { TextField } from "../../ui/TextField";
import type { ProjectFacts } from "./cardProjectFacts";
import type { NotesScreenNotesStore } from "../screen/notesScreenServices";
import type { NotesScreenStateStore } from "../screen/notesScreenState";
import { SearchResults } from "./SearchResults";
import { searchQueryFor, showsResults } from "./searchText";

export interface SearchAreaProps {
  state: NotesScreenStateStore;
  store: NotesScreenNotesStore;
  facts: ProjectFacts;
  onSelect: (noteId: string) => void;
}

export function SearchArea({ state, store, facts, onSelect }: SearchAreaProps) {
  const { t } = useTranslation();
  const text = useStoreValue(state, "searchText");
  const onChange = (value: string) => {
    state.operations.setSearchText(value);
    const query = searchQueryFor(value);
    if (query !== null) store.operations.setSearchQuery(query);
  };
  return (
    <div className="notes-search">
      <TextField
        // The tab is opened to search: the field takes the focus at once.
        autoFocus
        autoCorrect="off"
        autoCapitalize="off"
        spellCheck={false}
        placeholder={t("notes.searchPlaceholder")}
        aria-label={t("notes.searchPlaceholder")}
        value={text}
        onChange={(event) => onChange(event.target.value)}
      />
      {showsResults(text) && <SearchResults store={store} onSelect={onSelect} {...facts} />}
    </div>
  );
}
