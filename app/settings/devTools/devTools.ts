// The page's developer statistics: one switch, the SQL timings and the request log, for the
// page's whole life (logout and account switches keep them). The database layer and the API
// client read the switch and hand over what they time through the hooks installed here, as this
// module loads: whatever can switch the statistics on has loaded it, so no other flag exists.
import { setRequestRecorder, type RequestLogEntry } from "../../api/dev-request-log";
import { setQueryTimingSink } from "../../db/queryTiming";
import { createDevToolsStore } from "./devToolsStore";
import { createRequestLogStore } from "./requestLogStore";

export const devToolsStore = createDevToolsStore();
export const requestLogStore = createRequestLogStore();

// Ids go on for the page's life: clearing the log does not start them again.
let nextRequestId = 1;

export function isDevToolsEnabled(): boolean {
  return devToolsStore.get("devToolsEnabled");
}

export function recordRequest(entry: Omit<RequestLogEntry, "id">): void {
  if (!isDevToolsEnabled()) return;
  requestLogStore.operations.record({ ...entry, id: nextRequestId++ });
}

setQueryTimingSink({
  isEnabled: isDevToolsEnabled,
  record: (timing) => devToolsStore.operations.recordQuery(timing),
});
setRequestRecorder({ isEnabled: isDevToolsEnabled, record: recordRequest });
