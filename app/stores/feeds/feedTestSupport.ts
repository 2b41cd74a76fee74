// Test support: feeds over a real notes repository, with a way to wait until every feed has
// applied the changes routed to it. Not part of the product.
import type { NoteFilter, NoteRow, NotesRepository } from "../../db";

import type { NotesChange } from "../../sync/appEvents";
import { flattenPages } from "./feedPages";
import { createFeedRegistry } from "./feedRegistry";
import type { FeedState } from "./feedState";
import { createFeedStore, type FeedStore } from "./feedStore";

export function routedFeeds(repository: () => NotesRepository) {
  const registry = createFeedRegistry(repository);
  const pending: Promise<unknown>[] = [];
  return {
    registry,
    /** A new feed store under `name`, loaded with `filter` unless `load` is false. */
    async add(name: string, filter?: NoteFilter, load = true): Promise<FeedStore> {
      const feed = createFeedStore(repository());
      registry.register(name, feed);
      feed.onExecution("handleNotesChanged", (handle) => void pending.push(handle.promise));
      if (load) await feed.operations.load(filter ?? null);
      return feed;
    },
    /** Routes the change and waits until every feed has applied it. */
    async route(change: NotesChange): Promise<void> {
      await registry.routeNotesChange(change);
      await Promise.all(pending.splice(0));
    },
  };
}

export const windowIds = (state: FeedState): string[] => flattenPages(state.pages).map((n) => n.id);

/** Zero-padded, so that ids sort as their numbers do. */
export const noteId = (n: number): string => `n${String(n).padStart(5, "0")}`;

/** A whole note row without a database: defaults for every column, overridden by `fields`. */
export function noteRow(fields: Partial<NoteRow> = {}): NoteRow {
  return {
    id: "n",
    owner_user_id: "u1",
    project_id: null,
    created_at: 0,
    updated_at: 0,
    crdt_doc: new Uint8Array(),
    plaintext: null,
    deleted_locally: 0,
    is_task: 0,
    is_done: 0,
    type: "note",
    html: null,
    archived: 0,
    import_id: null,
    reminder_at: null,
    server_clock: null,
    dirty: 0,
    dirty_at: null,
    attachment_count: 0,
    ...fields,
  };
}
