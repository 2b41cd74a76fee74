// The notes store's search results: the ids of every match, and the feed rows of the ones read so far.
/** Search results are read as rows this many at a time, as the list reaches their end. */
export const searchPageSize = 50;

/**
 * How many of the result ids the loaded rows cover: up to the last loaded row's id (a note removed
 * before its row was read is left out, and nothing is read twice).
 */
export function searchIdsRead(ids: readonly string[], loaded: readonly { readonly id: string }[]): number {
  const last = loaded.at(-1);
  return last === undefined ? 0 : ids.indexOf(last.id) + 1;
}
