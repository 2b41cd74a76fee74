// Adopting the key sets other members' devices granted to this user after a rotation. A grant is
// adopted only with a valid signature by a signer the user verified by fingerprint; the others are
// put aside as deferrals for the user to verify.
import type { ProjectKeyGrant } from "../api/api-types";
import { errorMessage } from "../api/errors";
import { logger } from "../api/logger";
import { wrapUnderDataKey } from "../crypto/dataKey";
import { isKeySet, keySetGenerations } from "../crypto/keySet";
import { projectKeyLabel } from "../crypto/labels";
import type { RekeyDeferral } from "../stores/appEvents";
import { GRANT_VERSION, openGrant, verifyGrant, type GrantFields } from "./grantMessage";
import { raise } from "./raise";
import { loadRekeyIdentity, PublishedKeys, type RekeyIdentity } from "./rekeyIdentity";
import type { SyncContext } from "./types";

export const verifyFailedText = (projectId: string): string =>
  `Failed to verify a project key update (${projectId}). It may be corrupt.`;
export const decryptFailedText = (projectId: string): string =>
  `Failed to decrypt a project key update (${projectId}). It may be corrupt.`;
export const malformedGrantText = (projectId: string): string =>
  `A project key update (${projectId}) was malformed and was ignored.`;

/** Signer e-mail by user id for one call; null is a cached miss. */
type SignerEmails = Map<string, string | null>;

async function signerEmail(
  ctx: SyncContext,
  identity: RekeyIdentity,
  emails: SignerEmails,
  signerId: string,
  projectId: string,
): Promise<string | null> {
  const contactEmail = identity.contacts.get(signerId)?.email;
  if (contactEmail) return contactEmail;
  const cached = emails.get(signerId);
  if (cached !== undefined) return cached;
  let email: string | null = null;
  try {
    const { members } = await ctx.deps.api.getProjectMembers(projectId);
    email = members.find((m) => m.user_id === signerId)?.email || null;
  } catch (err) {
    logger.info(`sync.adoptGrants: could not resolve signer email for ${projectId}: ${errorMessage(err)}`);
  }
  emails.set(signerId, email);
  return email;
}

/** Adopts what can be adopted; answers the grants put aside for the user to verify their signer. */
export async function adoptGrants(
  ctx: SyncContext,
  grants: readonly ProjectKeyGrant[],
  dataKeySet: Uint8Array,
  userId: string,
): Promise<RekeyDeferral[]> {
  const deferrals: RekeyDeferral[] = [];
  if (grants.length === 0) return deferrals;
  const identity = await loadRekeyIdentity(ctx, dataKeySet, userId);
  if (!identity) return deferrals;
  const emails: SignerEmails = new Map();
  const keys = new PublishedKeys(ctx);
  try {
    for (const grant of grants) {
      const projectId = grant.project_id ?? "";
      try {
        const deferral = await adoptOne(ctx, grant, projectId, identity, emails, keys, dataKeySet, userId);
        if (deferral) deferrals.push(deferral);
      } catch (err) {
        logger.info(`sync.adoptGrants: failed to adopt grant for ${projectId}: ${errorMessage(err)}`);
      }
    }
  } finally {
    identity.keypairSeed.fill(0);
  }
  return deferrals;
}

async function adoptOne(
  ctx: SyncContext,
  grant: ProjectKeyGrant,
  projectId: string,
  identity: RekeyIdentity,
  emails: SignerEmails,
  keys: PublishedKeys,
  dataKeySet: Uint8Array,
  userId: string,
): Promise<RekeyDeferral | null> {
  const { api, projectsRepo, events } = ctx.deps;
  const row = projectId === "" ? undefined : await projectsRepo.getById(projectId);
  if (!row) return null;
  // The held epoch itself is handled again: its upload may have failed last time.
  if (grant.key_epoch < keySetGenerations(row.encryption_key) - 1) return null;
  if (grant.version !== GRANT_VERSION) {
    logger.info(`sync.adoptGrants: ignoring grant version ${grant.version} for project ${projectId}`);
    return null;
  }
  const signerUserId = grant.created_by ?? "";
  const email =
    signerUserId === "" ? null : await signerEmail(ctx, identity, emails, signerUserId, projectId);
  if (email === null) {
    return { projectId, signerUserId, signerEmail: "", signerFingerprint: "", reason: "unknown" };
  }
  const signer = await keys.get(signerUserId, email);
  const contact = identity.contacts.get(signerUserId);
  if (!contact || contact.fingerprint !== signer.fingerprint) {
    const reason = contact ? "changed" : "unknown";
    return { projectId, signerUserId, signerEmail: email, signerFingerprint: signer.fingerprint, reason };
  }
  const fields: GrantFields = {
    version: grant.version,
    projectId,
    keyEpoch: grant.key_epoch,
    recipientUserId: userId,
  };
  if (!verifyGrant(signer.bundle, grant.signature, fields, grant.ecies_blob)) {
    logger.info(`sync.adoptGrants: grant signature invalid for project ${projectId}`);
    raise(events.syncError, verifyFailedText(projectId));
    return null;
  }
  let keySet: Uint8Array;
  try {
    keySet = openGrant(identity.keypairSeed, grant.ecies_blob, fields);
  } catch (err) {
    logger.info(`sync.adoptGrants: grant decrypt failed for project ${projectId}: ${errorMessage(err)}`);
    raise(events.syncError, decryptFailedText(projectId));
    return null;
  }
  if (!isKeySet(keySet) || keySetGenerations(keySet) - 1 !== grant.key_epoch) {
    logger.info(`sync.adoptGrants: grant container epoch mismatch for project ${projectId}`);
    raise(events.syncError, malformedGrantText(projectId));
    return null;
  }
  const wrapped = await wrapUnderDataKey(dataKeySet, keySet, projectKeyLabel(projectId, userId));
  await projectsRepo.updateEncryptionKey(projectId, keySet);
  await api.uploadProjectKey(projectId, { encrypted_project_key: wrapped, key_epoch: grant.key_epoch });
  logger.info(`sync.adoptGrants: adopted epoch ${grant.key_epoch} for project ${projectId}`);
  return null;
}
