// Live views of the invitations feature for the invitations dialog, the sidebar and the members dialog.
import { useMemo } from "react";
import { useQuery } from "../state/tarnlet-react";
import { CURRENT } from "../stores/features/projectsTables";
import { useQueryChange } from "../stores/features/useQueryChange";
import {
  invitationsLoadTable,
  invitationsTable,
  isBusy,
  type Invitation,
} from "../stores/features/invitationsTables";

export interface InvitationsView {
  /** Newest `createdAt` first. */
  invitations: Invitation[];
  /** Some invitation is being answered. */
  answering: boolean;
  /** The kind of answer that failed last, accept before reject. */
  failed: "accept" | "reject" | null;
}

export function useInvitations(): InvitationsView {
  const rows = useQuery(invitationsTable.all());
  return useMemo(
    () => ({
      invitations: [...rows].sort((a, b) => b.createdAt - a.createdAt),
      answering: rows.some((r) => isBusy(r.status)),
      failed: rows.some((r) => r.status === "acceptFailed")
        ? "accept"
        : rows.some((r) => r.status === "rejectFailed")
          ? "reject"
          : null,
    }),
    [rows],
  );
}

/** Calls back each time the load row changes to "loaded"; never for its state at mount. */
export function useInvitationsLoaded(callback: () => void): void {
  useQueryChange(invitationsLoadTable.get(CURRENT), (row) => {
    if (row?.status === "loaded") callback();
  });
}
