// The invitation as the inviter's device builds it: the project's whole key set and the encoded
// preview, each sealed to the invitee's public key under its own label, and the inviter's
// signature over the project id and both sealed blobs.
import type { InvitationRequest } from "../api/api-types";
import { eciesSeal } from "../crypto/ecies";
import { INVITATION_PREVIEW_LABEL, INVITATION_PROJECT_KEY_LABEL } from "../crypto/labels";
import { signWithSeed } from "../crypto/signature";
import { invitationSignedMessage } from "../stores/features/invitationFormat";

export interface InvitationContent {
  projectId: string;
  /** The project's key set as its row holds it (every generation). */
  keySet: Uint8Array;
  inviteeBundle: Uint8Array;
  /** The preview as the wire codec encodes it (`encodeInvitationPreview`). */
  preview: Uint8Array;
  inviterSeed: Uint8Array;
}

export function sealInvitation(content: InvitationContent): Omit<InvitationRequest, "user_id"> {
  const encrypted_project_key = eciesSeal(
    content.inviteeBundle,
    content.keySet,
    INVITATION_PROJECT_KEY_LABEL,
  );
  const encrypted_preview = eciesSeal(content.inviteeBundle, content.preview, INVITATION_PREVIEW_LABEL);
  const signature = signWithSeed(
    invitationSignedMessage(content.projectId, encrypted_project_key, encrypted_preview),
    content.inviterSeed,
  );
  return { encrypted_project_key, encrypted_preview, signature };
}
