// What the fixtures that draw an editor put behind it, as the page has no account database: drafts
// that are never kept and a tag list that is empty.
import type { DraftsRepository } from "../../app/db/draftsRepository";

export const noDrafts = {
  get: async () => null,
  set: async () => undefined,
  clear: async () => undefined,
} as unknown as DraftsRepository;

export const noTags = () => ({ list: async () => [] });
