// The synchronous operations of the sessions feature; the effects talk to the server.
import { op, type TableLike, type Transaction } from "../../state/tarnlet";
import { CURRENT } from "./projectsTables";
import { sameRow } from "./rowEquality";
import {
  revokeOthersTable,
  sessionsClientTable,
  sessionsLoadTable,
  sessionsTable,
  type DeviceSession,
  type SessionsClient,
} from "./sessionsTables";

/** Writes a pending load again, so that a list read before a revocation cannot bring it back. */
function restartPendingLoad(tx: Transaction): void {
  if (tx.read(sessionsLoadTable.get(CURRENT))?.status === "pending") {
    tx.upsert(sessionsLoadTable, { id: CURRENT, status: "pending" });
  }
}

export const loadSessions = op((tx: Transaction) => {
  if (tx.read(sessionsLoadTable.get(CURRENT))?.status === "pending") return;
  tx.upsert(sessionsLoadTable, { id: CURRENT, status: "pending" });
});

export const sessionsLoaded = op((tx: Transaction, list: readonly DeviceSession[]) => {
  const listed = new Set(list.map((s) => s.sessionId));
  for (const row of tx.read(sessionsTable.all())) {
    if (!listed.has(row.sessionId) && row.status !== "revoking") tx.delete(sessionsTable, row.sessionId);
  }
  for (const session of list) {
    const row = tx.read(sessionsTable.get(session.sessionId));
    if (row?.status === "revoking") continue;
    if (row === undefined || !sameRow(row, session)) tx.upsert(sessionsTable, session);
  }
  if (tx.read(revokeOthersTable.get(CURRENT))?.status === "failed") tx.delete(revokeOthersTable, CURRENT);
  tx.upsert(sessionsLoadTable, { id: CURRENT, status: "loaded" });
});

export const sessionsLoadFailed = op((tx: Transaction) => {
  tx.upsert(sessionsLoadTable, { id: CURRENT, status: "failed" });
});

export const revokeSession = op((tx: Transaction, sessionId: string) => {
  const row = tx.read(sessionsTable.get(sessionId));
  if (row?.current) throw new Error("revokeSession: can't revoke the current session");
  if (row === undefined || row.status === "revoking") {
    throw new Error(`revokeSession: session ${sessionId} is ${row?.status ?? "missing"}`);
  }
  tx.update(sessionsTable, sessionId, { status: "revoking" });
});

export const sessionRevoked = op((tx: Transaction, sessionId: string) => {
  if (tx.read(sessionsTable.get(sessionId)) !== undefined) tx.delete(sessionsTable, sessionId);
  restartPendingLoad(tx);
});

export const sessionRevokeFailed = op((tx: Transaction, sessionId: string) => {
  if (tx.read(sessionsTable.get(sessionId)) !== undefined) {
    tx.update(sessionsTable, sessionId, { status: "failed" });
  }
});

export const revokeOtherSessions = op((tx: Transaction) => {
  if (tx.read(revokeOthersTable.get(CURRENT))?.status === "pending") return;
  tx.upsert(revokeOthersTable, { id: CURRENT, status: "pending" });
});

export const otherSessionsRevoked = op((tx: Transaction) => {
  for (const row of tx.read(sessionsTable.all())) {
    if (!row.current) tx.delete(sessionsTable, row.sessionId);
  }
  if (tx.read(revokeOthersTable.get(CURRENT)) !== undefined) tx.delete(revokeOthersTable, CURRENT);
  restartPendingLoad(tx);
});

export const otherSessionsRevokeFailed = op((tx: Transaction) => {
  tx.upsert(revokeOthersTable, { id: CURRENT, status: "failed" });
});

export const bindSessionsClient = op((tx: Transaction, client: SessionsClient) => {
  tx.upsert(sessionsClientTable, { id: CURRENT, api: client.api, accountRepo: client.accountRepo });
});

export const unbindSessionsClient = op((tx: Transaction) => {
  if (tx.read(sessionsClientTable.get(CURRENT)) !== undefined) tx.delete(sessionsClientTable, CURRENT);
});

export const resetSessions = op((tx: Transaction) => {
  for (const row of tx.read(sessionsTable.all())) tx.delete(sessionsTable, row.sessionId);
  const singles: TableLike<{ id: string }>[] = [sessionsLoadTable, revokeOthersTable];
  for (const t of singles) {
    if (tx.read(t.get(CURRENT)) !== undefined) tx.delete(t, CURRENT);
  }
});
