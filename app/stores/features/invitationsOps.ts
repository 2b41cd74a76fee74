// The synchronous operations of the invitations feature; the effects verify, answer and write.
import { op, type Transaction } from "../../state/tarnlet";
import { CURRENT } from "./projectsTables";
import { sameRow } from "./rowEquality";
import {
  invitationsLoadTable,
  invitationsTable,
  invitationStorageTable,
  isBusy,
  type Invitation,
  type InvitationStatus,
  type InvitationStorage,
} from "./invitationsTables";

export const loadInvitations = op((tx: Transaction) => {
  tx.upsert(invitationsLoadTable, { id: CURRENT, status: "pending" });
});

/** Busy rows are never removed or overwritten; a failed row comes back "open". */
export const invitationsLoaded = op((tx: Transaction, list: readonly Invitation[]) => {
  const listed = new Set(list.map((i) => i.invitationId));
  for (const row of tx.read(invitationsTable.all())) {
    if (!listed.has(row.invitationId) && !isBusy(row.status)) tx.delete(invitationsTable, row.invitationId);
  }
  for (const invitation of list) {
    const row = tx.read(invitationsTable.get(invitation.invitationId));
    if (row !== undefined && isBusy(row.status)) continue;
    if (row === undefined || !sameRow(row, invitation)) tx.upsert(invitationsTable, invitation);
  }
  tx.upsert(invitationsLoadTable, { id: CURRENT, status: "loaded" });
});

export const invitationsLoadFailed = op((tx: Transaction) => {
  tx.upsert(invitationsLoadTable, { id: CURRENT, status: "failed" });
});

function answer(tx: Transaction, operation: string, invitationId: string, status: InvitationStatus): void {
  const row = tx.read(invitationsTable.get(invitationId));
  if (row === undefined || isBusy(row.status)) {
    throw new Error(`${operation}: invitation ${invitationId} is ${row?.status ?? "missing"}`);
  }
  tx.update(invitationsTable, invitationId, { status });
}

export const acceptInvitation = op((tx: Transaction, invitationId: string) =>
  answer(tx, "acceptInvitation", invitationId, "accepting"),
);

export const rejectInvitation = op((tx: Transaction, invitationId: string) =>
  answer(tx, "rejectInvitation", invitationId, "rejecting"),
);

/**
 * Deletes the answered row. A read in progress may have listed the invitation before it was
 * answered: writing its pending load row again restarts it, and its old result is never merged.
 */
export const invitationAnswered = op((tx: Transaction, invitationId: string) => {
  if (tx.read(invitationsTable.get(invitationId)) !== undefined) tx.delete(invitationsTable, invitationId);
  if (tx.read(invitationsLoadTable.get(CURRENT))?.status === "pending") {
    tx.upsert(invitationsLoadTable, { id: CURRENT, status: "pending" });
  }
});

function failed(tx: Transaction, invitationId: string, status: InvitationStatus): void {
  if (tx.read(invitationsTable.get(invitationId)) !== undefined) {
    tx.update(invitationsTable, invitationId, { status });
  }
}

export const invitationAcceptFailed = op((tx: Transaction, invitationId: string) =>
  failed(tx, invitationId, "acceptFailed"),
);

export const invitationRejectFailed = op((tx: Transaction, invitationId: string) =>
  failed(tx, invitationId, "rejectFailed"),
);

export const bindInvitationStorage = op((tx: Transaction, storage: InvitationStorage) => {
  tx.upsert(invitationStorageTable, { id: CURRENT, storage });
});

export const unbindInvitationStorage = op((tx: Transaction) => {
  if (tx.read(invitationStorageTable.get(CURRENT)) !== undefined) tx.delete(invitationStorageTable, CURRENT);
});

export const resetInvitations = op((tx: Transaction) => {
  for (const row of tx.read(invitationsTable.all())) tx.delete(invitationsTable, row.invitationId);
  if (tx.read(invitationsLoadTable.get(CURRENT)) !== undefined) tx.delete(invitationsLoadTable, CURRENT);
});
