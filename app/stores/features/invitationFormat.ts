// The invitation format: what the inviter signs and the preview sealed to the invitee beside the
// project key. The invitee verifies the signature over exactly these bytes before opening anything.
import { decodeWire, encodeWire } from "../../api/wire";
import { concatBytes, utf8 } from "../../crypto/bytes";

/** The project's name when invited and the inviter's display name, in this order on the wire. */
export interface InvitationPreview {
  project_name: string;
  inviter_display_name: string;
}

/** What the invitee shows for a preview field the inviter left out. */
export const UNKNOWN_PREVIEW_TEXT = "Unknown";

/** The project id's UTF-8 text, then the sealed key set, then the sealed preview; no separators. */
export function invitationSignedMessage(
  projectId: string,
  encryptedProjectKey: Uint8Array,
  encryptedPreview: Uint8Array,
): Uint8Array {
  return concatBytes(utf8(projectId.toLowerCase()), encryptedProjectKey, encryptedPreview);
}

export function encodeInvitationPreview(preview: InvitationPreview): Uint8Array {
  return encodeWire({
    project_name: preview.project_name,
    inviter_display_name: preview.inviter_display_name,
  });
}

/** The opened preview's two texts; a field that is absent or not a text reads as "Unknown". */
export function decodeInvitationPreview(bytes: Uint8Array): InvitationPreview {
  const value = decodeWire(bytes);
  if (typeof value !== "object" || value === null || Array.isArray(value) || value instanceof Uint8Array) {
    throw new Error("Invitation preview is not a map");
  }
  const record = value as Record<string, unknown>;
  const text = (v: unknown) => (typeof v === "string" ? v : UNKNOWN_PREVIEW_TEXT);
  return {
    project_name: text(record.project_name),
    inviter_display_name: text(record.inviter_display_name),
  };
}
