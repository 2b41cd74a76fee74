// Context labels. Their UTF-8 bytes are the HKDF info or the AEAD associated data of every secret
// this application derives or seals, so another device must rebuild exactly the same text to open
// what this one sealed. Once data exists these texts can never change: never edit one, add a new one.

/** HKDF info of the auth secret, the password proof that the server receives. */
export const AUTH_LABEL = "pemra-auth";
/** HKDF info of the envelope key, and the associated data of the data-key set sealed under it. */
export const ENVELOPE_LABEL = "pemra-envelope";
/** Associated data of the key-pair seed wrapped under the data-key set. */
export const KEYPAIR_SEED_LABEL = "pemra-keypair-seed";
/** Associated data of a session's device name wrapped under the data-key set. */
export const DEVICE_NAME_LABEL = "pemra-device-name";
/** HKDF info of the X-Wing decapsulation seed. */
export const XWING_SEED_LABEL = "pemra-xwing-seed";
/** HKDF info of the ML-DSA-65 key-generation seed. */
export const MLDSA_SEED_LABEL = "pemra-mldsa-seed";
/** Associated data of a note's document state; followed by the note id. */
export const NOTE_LABEL = "pemra-note";
/** Associated data of an attachment's content; followed by the attachment id. */
export const ATTACHMENT_LABEL = "pemra-attachment";
/** Associated data of an attachment's metadata record; followed by the attachment id. */
export const ATTACHMENT_METADATA_LABEL = "pemra-attachment-metadata";
/** Associated data of a project key set wrapped under a member's data key; then project id, user id. */
export const PROJECT_KEY_LABEL = "pemra-project-key";
/** Associated data of the sealed box holding an invitation's preview. */
export const INVITATION_PREVIEW_LABEL = "pemra-invitation-preview";
/** Associated data of the sealed box holding the project key set sent with an invitation. */
export const INVITATION_PROJECT_KEY_LABEL = "pemra-invitation-project-key";
/** Associated data of a rekey grant's sealed key set; then v<version>, project id, epoch, recipient. */
export const PROJECT_KEY_GRANT_LABEL = "pemra-project-key-grant";

function withIds(label: string, ...ids: (string | number)[]): string {
  return [label, ...ids.map(String)].join(":");
}

export function noteLabel(noteId: string): string {
  return withIds(NOTE_LABEL, noteId);
}

export function attachmentLabel(attachmentId: string): string {
  return withIds(ATTACHMENT_LABEL, attachmentId);
}

export function attachmentMetadataLabel(attachmentId: string): string {
  return withIds(ATTACHMENT_METADATA_LABEL, attachmentId);
}

export function projectKeyLabel(projectId: string, userId: string): string {
  return withIds(PROJECT_KEY_LABEL, projectId, userId);
}

export function projectKeyGrantLabel(
  grantVersion: number,
  projectId: string,
  keyEpoch: number,
  recipientUserId: string,
): string {
  return withIds(PROJECT_KEY_GRANT_LABEL, `v${grantVersion}`, projectId, keyEpoch, recipientUserId);
}
