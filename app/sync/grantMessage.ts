// A project key grant: the new key set sealed to one recipient's public key bundle under the grant
// label, and the rotating user's signature over the grant's fields and that box. The recipient
// rebuilds the signed message with its own user id, so a grant meant for someone else never verifies.
import { concatBytes, utf8 } from "../crypto/bytes";
import { eciesOpen, eciesSeal } from "../crypto/ecies";
import { MAX_EPOCH } from "../crypto/envelope";
import { projectKeyGrantLabel } from "../crypto/labels";
import { signWithSeed, verifyWithBundle } from "../crypto/signature";

/** The only grant format written and adopted. */
export const GRANT_VERSION = 1;

/** What a grant binds: its format, the project, the granted set's newest epoch and the recipient. */
export interface GrantFields {
  version: number;
  projectId: string;
  keyEpoch: number;
  recipientUserId: string;
}

function u16(value: number, what: string): Uint8Array {
  if (!Number.isInteger(value) || value < 0 || value > MAX_EPOCH) {
    throw new Error(`Grant ${what} out of range: ${value}`);
  }
  return new Uint8Array([value >> 8, value & 0xff]);
}

/** Version (u16 big-endian), project id, epoch (u16 big-endian), recipient id, then the box. */
export function grantSignedBytes(fields: GrantFields, eciesBlob: Uint8Array): Uint8Array {
  const epoch = u16(fields.keyEpoch, "key_epoch");
  const version = u16(fields.version, "version");
  return concatBytes(version, utf8(fields.projectId), epoch, utf8(fields.recipientUserId), eciesBlob);
}

function grantLabel(fields: GrantFields): string {
  return projectKeyGrantLabel(fields.version, fields.projectId, fields.keyEpoch, fields.recipientUserId);
}

/** Seals the key set to the recipient's bundle under the grant label. */
export function sealGrant(recipientBundle: Uint8Array, keySet: Uint8Array, fields: GrantFields): Uint8Array {
  return eciesSeal(recipientBundle, keySet, grantLabel(fields));
}

/** Opens a grant's box with the recipient's own key-pair seed; fails on any other box. */
export function openGrant(keypairSeed: Uint8Array, eciesBlob: Uint8Array, fields: GrantFields): Uint8Array {
  return eciesOpen(keypairSeed, eciesBlob, grantLabel(fields));
}

/** The rotating user's signature over the signed message. */
export function signGrant(keypairSeed: Uint8Array, fields: GrantFields, eciesBlob: Uint8Array): Uint8Array {
  return signWithSeed(grantSignedBytes(fields, eciesBlob), keypairSeed);
}

/** Whether the signature is the signer's over the grant's fields and box. */
export function verifyGrant(
  signerBundle: Uint8Array,
  signature: Uint8Array,
  fields: GrantFields,
  eciesBlob: Uint8Array,
): boolean {
  return verifyWithBundle(signature, grantSignedBytes(fields, eciesBlob), signerBundle);
}
