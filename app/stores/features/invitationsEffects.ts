// The effects of the invitations feature: one task per pending load or busy row while storage is
// bound. Unbinding disposes their scopes, which aborts the tasks; an aborted task changes no status.
import { effect, type Op, type Watch } from "../../state/tarnlet";
import { guardedTask } from "./guardedTask";
import { CURRENT } from "./projectsTables";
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
  type Invitation,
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
        guardedTask(
          task,
          "load invitations",
          async (ctx) => ctx.run(invitationsLoaded, await decodePendingInvitations(storage)),
          (ctx) => ctx.run(invitationsLoadFailed),
        ),
      ),
    ),
});

/** One task per row in `status`: `work`, then the row is answered; on failure, `failed`. */
function answerEffect(
  status: "accepting" | "rejecting",
  label: string,
  work: (storage: InvitationStorage, row: Invitation) => Promise<void>,
  failed: Op<string, void>,
) {
  return effect({
    inputs,
    watch: (q, task) =>
      withStorage(q, (storage) =>
        q.each(invitationsTable.byStatus.statusEq(status), (row) =>
          guardedTask(
            task,
            label,
            async (ctx) => {
              await work(storage, row);
              ctx.run(invitationAnswered, row.invitationId);
            },
            (ctx) => ctx.run(failed, row.invitationId),
          ),
        ),
      ),
  });
}

export const saveInvitationAccept = answerEffect(
  "accepting",
  "accept invitation",
  async (storage, row) => {
    await acceptPendingInvitation(storage, row);
    storage.onAccepted();
  },
  invitationAcceptFailed,
);

export const saveInvitationReject = answerEffect(
  "rejecting",
  "reject invitation",
  (storage, row) => declinePendingInvitation(storage, row.invitationId),
  invitationRejectFailed,
);
