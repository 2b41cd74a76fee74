// The invitations feature of the state database: its tables, operations and effects in one record.
import { feature } from "../../state/tarnlet";
import { readInvitations, saveInvitationAccept, saveInvitationReject } from "./invitationsEffects";
import {
  acceptInvitation,
  bindInvitationStorage,
  invitationAcceptFailed,
  invitationAnswered,
  invitationRejectFailed,
  invitationsLoaded,
  invitationsLoadFailed,
  loadInvitations,
  rejectInvitation,
  resetInvitations,
  unbindInvitationStorage,
} from "./invitationsOps";
import { invitationsLoadTable, invitationsTable, invitationStorageTable } from "./invitationsTables";

export const invitations = feature({
  tables: {
    invitations: invitationsTable,
    load: invitationsLoadTable,
    storage: invitationStorageTable,
  },
  ops: {
    loadInvitations,
    invitationsLoaded,
    invitationsLoadFailed,
    acceptInvitation,
    rejectInvitation,
    invitationAnswered,
    invitationAcceptFailed,
    invitationRejectFailed,
    bindInvitationStorage,
    unbindInvitationStorage,
    resetInvitations,
  },
  effects: { readInvitations, saveInvitationAccept, saveInvitationReject },
});
