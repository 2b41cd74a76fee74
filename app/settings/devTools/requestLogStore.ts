// The log of the page's most recent server calls, oldest first.
import type { RequestLogEntry } from "../../api/dev-request-log";
import { createStore } from "../../state/corvel";

export const requestLogMax = 200;

export interface RequestLogState {
  requests: readonly RequestLogEntry[];
}

export function createRequestLogStore() {
  const initial: RequestLogState = { requests: [] };
  return createStore(initial, ({ update, set }) => ({
    record: {
      type: "sync",
      execute: (entry: RequestLogEntry) =>
        update("requests", (requests) => [...requests, entry].slice(-requestLogMax)),
    },
    clear: { type: "sync", execute: () => set("requests", []) },
  }));
}

export type RequestLogStore = ReturnType<typeof createRequestLogStore>;
