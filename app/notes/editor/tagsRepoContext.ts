// Where the note editors get the tags their suggestion offers: the open account's repository,
// unless a host above hands in another (tests, the fixture page).
import { createContext } from "react";
import { getTagsRepo } from "../../stores/session/sessionState";
import type { TagLister } from "./tagSuggestionRows";

export const TagsRepoContext = createContext<() => TagLister>(getTagsRepo);
