// The notes store's search results: the ids of every match, and full rows for the ones read so far.
import type { NoteRow } from "../../db";

/** Search results are read as full rows this many at a time, as the list reaches their end. */
export const searchPageSize = 50;

/**
 * How many of the result ids the loaded rows cover: up to the last loaded row's id (a note removed
 * before its row was read is left out, and nothing is read twice).
 */
export function searchIdsRead(ids: readonly string[], loaded: readonly NoteRow[]): number {
  const last = loaded.at(-1);
  return last === undefined ? 0 : ids.indexOf(last.id) + 1;
}
