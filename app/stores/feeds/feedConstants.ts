// Sizes of a feed's window and of the list that shows it.

/** Notes per page and per load. */
export const feedPageSize = 50;

/** Most notes a feed keeps; beyond it whole pages are evicted. */
export const feedWindowLimit = 200;

/** Rows the virtualised list renders beyond the visible ones. */
export const feedOverscan = 20;

/** The list asks for the next page when fewer rows than this remain before an edge of the window. */
export const feedPrefetchRows = 20;
