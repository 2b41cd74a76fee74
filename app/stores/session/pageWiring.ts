// What exists once per page before any account opens: the API client, the Argon2id function of
// the password derivation and the reactions of the application events. The feed registry and the
// state database are made as their modules load.
import { createAppApiClient } from "../../api";
import { setArgon2Fn } from "../../crypto/argon2";
import { hostArgon2id } from "../../crypto/argon2Host";

import { getAppEventsStore, setAppEventReactions, type AppEventsStore } from "../../sync/appEvents";
import { sessionReactions } from "./sessionReactions";
import { page } from "./sessionState";

export interface PageWiringOptions {
  /** The API server's origin. */
  apiOrigin: string;
}

/** Wires the page once; a later call changes nothing and gives the same events store. */
export function wirePage(options: PageWiringOptions): AppEventsStore {
  if (!page.api) {
    page.api = createAppApiClient(options.apiOrigin);
    setArgon2Fn(hostArgon2id);
    setAppEventReactions(sessionReactions);
  }
  return getAppEventsStore();
}
