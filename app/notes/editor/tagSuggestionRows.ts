// The rows of the tag popup for a query: the most used tags that start with it, then a row that
// creates the query as a new tag when no row is exactly it.
import type { TagsRepository } from "../../db/tagsRepository";

export interface TagSuggestion {
  tag: string;
  /** Live notes carrying the tag; 0 on the create row. */
  count: number;
  /** True only on the "create new" row. */
  isCreate: boolean;
}

export type TagLister = Pick<TagsRepository, "list">;

export const tagSuggestionLimit = 8;

export async function tagSuggestionRows(repo: TagLister, query: string): Promise<TagSuggestion[]> {
  const q = query.toLowerCase();
  const listed = await repo.list({ prefix: q, limit: tagSuggestionLimit });
  const rows = listed.map(({ tag, count }) => ({ tag, count, isCreate: false }));
  if (q !== "" && !rows.some((row) => row.tag === q)) rows.push({ tag: q, count: 0, isCreate: true });
  return rows;
}
