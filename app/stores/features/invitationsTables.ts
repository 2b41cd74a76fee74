// The tables of the invitations feature: the verified pending invitations as the invitee sees
// them, the loading state and the bound storage.
import type { ApiClient } from "../../api/client";
import type { AccountRepository } from "../../db/accountRepository";
import type { InvitationsRepository } from "../../db/invitationsRepository";
import type { NotesRepository } from "../../db/notesRepository";
import type { ProjectsRepository } from "../../db/projectsRepository";
import type { DbAdapter } from "../../db/types";
import { table } from "../../state/tarnlet";
import { appSchemaOf } from "./appSchema";
import type { LoadRow } from "./projectsTables";

/** How the inviter's key compares with the user's trusted contacts. */
export type InviterTrust = "trusted" | "changed" | "unknown";

/** "accepting" and "rejecting" are busy: the invitation is being answered. */
export type InvitationStatus = "open" | "accepting" | "rejecting" | "acceptFailed" | "rejectFailed";

export interface Invitation {
  invitationId: string;
  projectId: string;
  invitedBy: string;
  invitedByEmail: string;
  /** The fingerprint of the invitation's public key, as shown to the user. */
  inviterFingerprint: string;
  inviterTrust: InviterTrust;
  projectName: string;
  inviterDisplayName: string;
  createdAt: number;
  status: InvitationStatus;
}

/** What the effects of the invitations feature work with. */
export interface InvitationStorage {
  db: DbAdapter;
  invitationsRepo: InvitationsRepository;
  accountRepo: Pick<AccountRepository, "get" | "getDataKey">;
  projectsRepo: ProjectsRepository;
  notesRepo: NotesRepository;
  api: Pick<ApiClient, "getInvitations" | "acceptInvitation" | "deleteInvitation">;
  /** After an accept: the controller pushes the new project and reloads the profile. */
  onAccepted: () => void;
}

export interface InvitationStorageRow {
  id: "current";
  storage: InvitationStorage;
}

export function isBusy(status: InvitationStatus): boolean {
  return status === "accepting" || status === "rejecting";
}

export const invitationsTable = table(appSchemaOf<Invitation>(), {
  key: "invitationId",
  indexes: { byStatus: ["status"] },
});
export const invitationsLoadTable = table(appSchemaOf<LoadRow>(), {
  key: "id",
  indexes: { byStatus: ["status"] },
});
export const invitationStorageTable = table(appSchemaOf<InvitationStorageRow>(), { key: "id" });
