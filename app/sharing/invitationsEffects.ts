// The effects of the invitations feature: one task per pending load or busy row while storage is
// bound. Unbinding disposes their scopes, which aborts the tasks; an aborted task changes no status.
import { effect, type Watch } from "../state/tarnlet";
import { guarded } from "../stores/guardedTask";
import { CURRENT } from "../stores/projectsTables";
import { acceptPendingInvitation, declinePendingInvitation } from "./answerInvitation";
import { decodePendingInvitations } from "./decodePendingInvitations";
import {
  invitationAcceptFailed,
  invitationAnswered,
  invitationRejectFailed,
  invitationsLoaded,
  invitationsLoadFailed,
} from "./invitationsOps";
import {
  invitationsLoadTable,
  invitationsTable,
  invitationStorageTable,
  type InvitationStorage,
} from "./invitationsTables";

const inputs = [invitationsTable, invitationsLoadTable, invitationStorageTable];

function withStorage(q: Watch, watchRows: (storage: InvitationStorage) => void): void {
  q.with(invitationStorageTable.get(CURRENT), (row) => {
    if (row !== undefined) watchRows(row.storage);
  });
}

export const readInvitations = effect({
  inputs,
  watch: (q, task) =>
    withStorage(q, (storage) =>
      q.each(invitationsLoadTable.byStatus.statusEq("pending"), () =>
        task(
          (ctx) =>
            guarded(
              ctx,
              async () => ctx.run(invitationsLoaded, await decodePendingInvitations(storage)),
              () => ctx.run(invitationsLoadFailed),
            ),
          { label: "load invitations" },
        ),
      ),
    ),
});

export const saveInvitationAccept = effect({
  inputs,
  watch: (q, task) =>
    withStorage(q, (storage) =>
      q.each(invitationsTable.byStatus.statusEq("accepting"), (row) =>
        task(
          (ctx) =>
            guarded(
              ctx,
              async () => {
                await acceptPendingInvitation(storage, row);
                storage.onAccepted();
                ctx.run(invitationAnswered, row.invitationId);
              },
              () => ctx.run(invitationAcceptFailed, row.invitationId),
            ),
          { label: "accept invitation" },
        ),
      ),
    ),
});

export const saveInvitationReject = effect({
  inputs,
  watch: (q, task) =>
    withStorage(q, (storage) =>
      q.each(invitationsTable.byStatus.statusEq("rejecting"), (row) =>
        task(
          (ctx) =>
            guarded(
              ctx,
              async () => {
                await declinePendingInvitation(storage, row.invitationId);
                ctx.run(invitationAnswered, row.invitationId);
              },
              () => ctx.run(invitationRejectFailed, row.invitationId),
            ),
          { label: "reject invitation" },
        ),
      ),
    ),
});
