// Live views of the sessions feature for the sessions panel.
import { useMemo } from "react";
import { useOp, useQuery } from "../../state/tarnlet-react";
import { CURRENT } from "./projectsTables";
import { loadSessions, revokeOtherSessions, revokeSession } from "./sessionsOps";
import { revokeOthersTable, sessionsLoadTable, sessionsTable, type DeviceSession } from "./sessionsTables";

export interface SessionsView {
  /** The most recently active first. */
  sessions: DeviceSession[];
  /** No rows yet, and no load has ended. */
  loading: boolean;
  failed: boolean;
  revokingOthers: boolean;
}

export function useSessions(): SessionsView {
  const rows = useQuery(sessionsTable.all());
  const load = useQuery(sessionsLoadTable.get(CURRENT));
  const others = useQuery(revokeOthersTable.get(CURRENT));
  return useMemo(
    () => ({
      sessions: [...rows].sort((a, b) => b.lastActiveMs - a.lastActiveMs),
      loading: rows.length === 0 && (load === undefined || load.status === "pending"),
      failed:
        load?.status === "failed" || others?.status === "failed" || rows.some((r) => r.status === "failed"),
      revokingOthers: others?.status === "pending",
    }),
    [rows, load, others],
  );
}

export function useSessionActions() {
  const load = useOp(loadSessions);
  const revoke = useOp(revokeSession);
  const revokeOthers = useOp(revokeOtherSessions);
  return useMemo(() => ({ load, revoke, revokeOthers }), [load, revoke, revokeOthers]);
}
