// Turns the stored pending invitations into what the invitee sees: each one's signature verified
// with the inviter's key, its preview opened, and the inviter's key compared with the user's
// trusted contacts. An invitation that fails any of this never reaches the list.
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import { eciesOpen } from "../../crypto/ecies";
import { publicKeyFingerprint } from "../../crypto/fingerprint";
import { INVITATION_PREVIEW_LABEL } from "../../crypto/labels";
import { verifyWithBundle } from "../../crypto/signature";
import type { PendingInvitationRow } from "../../db/tableRows";
import { loadTrustedContacts } from "../../docs/profileNotes";
import type { TrustedContact } from "../../docs/trustedContacts";
import { decodeInvitationPreview, invitationSignedMessage } from "./invitationFormat";
import type { Invitation, InvitationStorage, InviterTrust } from "./invitationsTables";
import { loadKeypairSeed } from "../device/keypairSeed";

/** Whether the row's signature is the listed inviter's over its project id and sealed blobs. */
export function hasValidSignature(row: PendingInvitationRow): boolean {
  const message = invitationSignedMessage(row.project_id, row.encrypted_project_key, row.encrypted_preview);
  return verifyWithBundle(row.signature, message, row.invited_by_public_key);
}

export function inviterTrust(contact: TrustedContact | undefined, fingerprint: string): InviterTrust {
  if (contact === undefined) return "unknown";
  return contact.fingerprint === fingerprint ? "trusted" : "changed";
}

function decodeRow(
  row: PendingInvitationRow,
  seed: Uint8Array,
  contacts: ReadonlyMap<string, TrustedContact>,
): Invitation | null {
  if (!hasValidSignature(row)) {
    logger.info(`invitations: skipping invitation ${row.invitation_id} with invalid signature`);
    return null;
  }
  const preview = decodeInvitationPreview(eciesOpen(seed, row.encrypted_preview, INVITATION_PREVIEW_LABEL));
  const fingerprint = publicKeyFingerprint(row.invited_by_public_key);
  return {
    invitationId: row.invitation_id,
    projectId: row.project_id,
    invitedBy: row.invited_by,
    invitedByEmail: row.invited_by_email,
    inviterFingerprint: fingerprint,
    inviterTrust: inviterTrust(contacts.get(row.invited_by), fingerprint),
    projectName: preview.project_name,
    inviterDisplayName: preview.inviter_display_name,
    createdAt: row.created_at,
    status: "open",
  };
}

/** Newest first; empty (with one log line) while the key-pair seed cannot be opened. */
export async function decodePendingInvitations(
  storage: Pick<InvitationStorage, "invitationsRepo" | "accountRepo" | "notesRepo">,
): Promise<Invitation[]> {
  const rows = await storage.invitationsRepo.listAll();
  let seed: Uint8Array;
  try {
    seed = await loadKeypairSeed(storage.accountRepo);
  } catch {
    logger.info("invitations: cannot load keypair seed, skipping");
    return [];
  }
  try {
    const account = await storage.accountRepo.get();
    const contacts = account
      ? await loadTrustedContacts(storage.notesRepo, account.user_id)
      : new Map<string, TrustedContact>();
    const list: Invitation[] = [];
    for (const row of rows) {
      try {
        const invitation = decodeRow(row, seed, contacts);
        if (invitation !== null) list.push(invitation);
      } catch (error) {
        logger.info(`invitations: failed to process invitation ${row.invitation_id}: ${errorMessage(error)}`);
      }
    }
    return list;
  } finally {
    seed.fill(0);
  }
}
