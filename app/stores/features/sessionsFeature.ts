// The sessions feature of the state database: its tables, operations and effects in one record.
import { feature } from "../../state/tarnlet";
import { readSessions, saveRevokeOthers, saveSessionRevoke } from "./sessionsEffects";
import {
  bindSessionsClient,
  loadSessions,
  otherSessionsRevoked,
  otherSessionsRevokeFailed,
  resetSessions,
  revokeOtherSessions,
  revokeSession,
  sessionRevoked,
  sessionRevokeFailed,
  sessionsLoaded,
  sessionsLoadFailed,
  unbindSessionsClient,
} from "./sessionsOps";
import { revokeOthersTable, sessionsClientTable, sessionsLoadTable, sessionsTable } from "./sessionsTables";

export const sessions = feature({
  tables: {
    sessions: sessionsTable,
    load: sessionsLoadTable,
    revokeOthers: revokeOthersTable,
    client: sessionsClientTable,
  },
  ops: {
    loadSessions,
    sessionsLoaded,
    sessionsLoadFailed,
    revokeSession,
    sessionRevoked,
    sessionRevokeFailed,
    revokeOtherSessions,
    otherSessionsRevoked,
    otherSessionsRevokeFailed,
    bindSessionsClient,
    unbindSessionsClient,
    resetSessions,
  },
  effects: { readSessions, saveSessionRevoke, saveRevokeOthers },
});
