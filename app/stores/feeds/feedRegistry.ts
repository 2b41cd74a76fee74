// The feeds of the page by name, and the one path by which a change of the notes reaches them.
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import type { NotesRepository } from "../../db";
import { isAbortError } from "../../state/corvel";

import type { NotesChange } from "../../sync/appEvents";
import type { FeedStore } from "./feedStore";

export interface FeedRegistry {
  /** Returns a function that unregisters the store, as long as the name still maps to it. */
  register(name: string, store: FeedStore): () => void;
  get(name: string): FeedStore | undefined;
  has(name: string): boolean;
  require(name: string): FeedStore;
  /** Resolves once the change is handed to every feed; never rejects. */
  routeNotesChange(change: NotesChange): Promise<void>;
  /** Resolves once every feed has reloaded its newest page; failures are logged. */
  resetAllToLatest(): Promise<void>;
  /** Resolves once the routing under way and every feed's running work have ended. */
  settled(): Promise<void>;
  clear(): void;
}

/** @param notesRepository gives the session's current notes repository */
export function createFeedRegistry(notesRepository: () => NotesRepository): FeedRegistry {
  const feeds = new Map<string, FeedStore>();
  // Each routing waits for the one before, so the feeds see the changes in the order made.
  let routing: Promise<void> = Promise.resolve();

  const warnOnFailure = (what: string, promise: Promise<unknown>): Promise<void> =>
    promise.then(
      () => undefined,
      (error: unknown) => {
        // A newer call took over; nothing went wrong.
        if (!isAbortError(error)) logger.warn(`[feed-registry] ${what} failed: ${errorMessage(error)}`);
      },
    );

  async function route(change: NotesChange): Promise<void> {
    const repo = notesRepository();
    // The rows as the feeds' pages hold them: a change of many notes costs a few reads, not one each.
    const [added, updated] = await Promise.all([
      repo.feedRowsByIds(change.added ?? []),
      repo.feedRowsByIds(change.updated ?? []),
    ]);
    const routed = { added, updated, deleted: [...(change.deleted ?? [])], edited: change.edited };
    for (const [name, feed] of feeds) {
      void warnOnFailure(
        `feed "${name}" applying a change`,
        feed.operations.handleNotesChanged(routed).promise,
      );
    }
  }

  return {
    register(name, store) {
      feeds.set(name, store);
      return () => {
        if (feeds.get(name) === store) feeds.delete(name);
      };
    },
    get: (name) => feeds.get(name),
    has: (name) => feeds.has(name),
    require(name) {
      const store = feeds.get(name);
      if (store === undefined) throw new Error(`Feed "${name}" not registered. Call initStore() first.`);
      return store;
    },
    routeNotesChange(change) {
      routing = routing.then(() => warnOnFailure("routing a change of the notes", route(change)));
      return routing;
    },
    async resetAllToLatest() {
      await Promise.all(
        [...feeds].map(([name, feed]) =>
          warnOnFailure(`feed "${name}" reloading its newest page`, feed.operations.resetToLatest().promise),
        ),
      );
    },
    async settled() {
      await routing;
      await Promise.all([...feeds.values()].map((feed) => feed.settled()));
    },
    clear() {
      feeds.clear();
    },
  };
}
