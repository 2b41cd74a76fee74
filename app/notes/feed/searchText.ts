// When the search field's text is searched: from three characters (code points) after trimming;
// an emptied field clears the results; one or two characters leave them as they are.
export const minSearchCharacters = 3;

/** The query to set for the field's text, or null when the text changes nothing. */
export function searchQueryFor(text: string): string | null {
  const trimmed = text.trim();
  if (trimmed === "") return "";
  return [...trimmed].length >= minSearchCharacters ? text : null;
}

/** Whether the results are shown for the field's text. */
export const showsResults = (text: string): boolean => [...text.trim()].length >= minSearchCharacters;
