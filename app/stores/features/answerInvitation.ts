// Accepting and declining a pending invitation: the server call, then the local writes. An
// accept re-checks the stored invitation against what the user was shown before it trusts
// anything in it, and writes the project, the member profile and the trusted contact together.
import { publicKeyFingerprint } from "../../crypto/fingerprint";
import { eciesOpen } from "../../crypto/ecies";
import { wrapUnderDataKey } from "../../crypto/dataKey";
import { INVITATION_PROJECT_KEY_LABEL, projectKeyLabel } from "../../crypto/labels";
import type { PendingInvitationRow } from "../../db/tableRows";
import { ensureProjectProfile, saveTrustedContact } from "../../docs/profileNotes";
import { hasValidSignature } from "./decodePendingInvitations";
import type { Invitation, InvitationStorage } from "./invitationsTables";
import { loadKeypairSeed } from "../device/keypairSeed";

/** The name and colour an accepted project carries until the next sync brings its own. */
export const ACCEPTED_PROJECT_NAME = "Loading...";
export const ACCEPTED_PROJECT_COLOR = "#3b82f6";

async function storedInvitation(
  storage: InvitationStorage,
  invitationId: string,
): Promise<PendingInvitationRow> {
  const row = (await storage.invitationsRepo.listAll()).find((r) => r.invitation_id === invitationId);
  if (row === undefined) throw new Error("Invitation not found");
  return row;
}

/** The stored row must still be the signed invitation, from the key, that the user was shown. */
function checkAsShown(row: PendingInvitationRow, shown: Invitation): void {
  if (!hasValidSignature(row)) throw new Error(`Invitation ${shown.invitationId} has an invalid signature`);
  if (publicKeyFingerprint(row.invited_by_public_key) !== shown.inviterFingerprint) {
    throw new Error(`Invitation ${shown.invitationId}: the inviter's key changed since it was shown`);
  }
  if (row.project_id !== shown.projectId) {
    throw new Error(`Invitation ${shown.invitationId}: the project changed since it was shown`);
  }
}

export async function acceptPendingInvitation(storage: InvitationStorage, shown: Invitation): Promise<void> {
  const row = await storedInvitation(storage, shown.invitationId);
  checkAsShown(row, shown);
  const seed = await loadKeypairSeed(storage.accountRepo);
  const dataKey = storage.accountRepo.getDataKey();
  const account = await storage.accountRepo.get();
  if (dataKey === null) throw new Error("No data key");
  if (!account) throw new Error("No account");
  const userId = account.user_id;
  // The signed project id names the key and the row; the server's reply only has to agree.
  const projectId = row.project_id;
  let keySet: Uint8Array;
  try {
    keySet = eciesOpen(seed, row.encrypted_project_key, INVITATION_PROJECT_KEY_LABEL);
  } finally {
    seed.fill(0);
  }
  const wrapped = await wrapUnderDataKey(dataKey, keySet, projectKeyLabel(projectId, userId));
  const reply = await storage.api.acceptInvitation(row.invitation_id, { encrypted_project_key: wrapped });
  if (reply.project_id.toLowerCase() !== projectId.toLowerCase()) {
    throw new Error(
      `The server accepted invitation ${row.invitation_id} for project ${reply.project_id}, not ${projectId}`,
    );
  }
  const t = Date.now();
  await storage.db.transaction(async (tx) => {
    const projects = storage.projectsRepo.withTx(tx);
    await projects.upsert({
      id: projectId,
      name: ACCEPTED_PROJECT_NAME,
      color: ACCEPTED_PROJECT_COLOR,
      encryption_key: keySet,
      meta_note_id: null,
      created_at: t,
      updated_at: t,
    });
    // It exists on the server and has nothing to push.
    await projects.markPushed(projectId);
    await projects.markClean(projectId);
    const notes = storage.notesRepo.withTx(tx);
    await ensureProjectProfile(notes, userId, projectId);
    // Accepting makes the inviter a trusted contact with the key the user was shown.
    await saveTrustedContact(notes, userId, {
      userId: row.invited_by,
      email: row.invited_by_email,
      fingerprint: publicKeyFingerprint(row.invited_by_public_key),
      verifiedAt: t,
    });
    await storage.invitationsRepo.withTx(tx).deleteById(row.invitation_id);
  });
}

export async function declinePendingInvitation(
  storage: InvitationStorage,
  invitationId: string,
): Promise<void> {
  await storage.api.deleteInvitation(invitationId);
  await storage.invitationsRepo.deleteById(invitationId);
}
