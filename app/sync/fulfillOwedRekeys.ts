// Rotating the key set of a project the server says owes a rekey (a member was removed): a fresh
// generation, the owner's own wrapped copy, and one signed grant per remaining member and pending
// invitee. Nothing is sent unless every recipient is verified by fingerprint; the others are held
// for the user to verify.
import type { ProjectKeyGrant } from "../api/api-types";
import { errorMessage, HttpError } from "../api/errors";
import { logger } from "../host/logger";
import { wrapUnderDataKey } from "../crypto/dataKey";
import { MAX_EPOCH } from "../crypto/envelope";
import { appendKeyGeneration, keySetGenerations } from "../crypto/keySet";
import { projectKeyLabel } from "../crypto/labels";
import { randomKey } from "../crypto/random";
import type { RekeyHold } from "./appEvents";
import { GRANT_VERSION, sealGrant, signGrant, type GrantFields } from "./grantMessage";
import { refetchProjectKey } from "./projectKeys";
import { raise } from "./raise";
import { eachWithIdentity, isVerified, PublishedKeys, type RekeyIdentity } from "./rekeyIdentity";
import type { SyncContext } from "./types";

export const rotationLimitText = (projectId: string): string =>
  `Project ${projectId} has reached its key rotation limit.`;

interface Recipient {
  userId: string;
  email: string;
  bundle: Uint8Array;
  fingerprint: string;
}

/** Rotates what can be rotated; answers the projects held for unverified recipients. */
export async function fulfillOwedRekeys(
  ctx: SyncContext,
  owedProjectIds: readonly string[],
  dataKeySet: Uint8Array,
  userId: string,
): Promise<RekeyHold[]> {
  const keys = new PublishedKeys(ctx);
  return eachWithIdentity(
    ctx,
    dataKeySet,
    userId,
    owedProjectIds,
    (projectId, identity) => rotate(ctx, projectId, identity, keys, dataKeySet, userId),
    async (projectId, err) => {
      if (err instanceof HttpError && err.status === 409) {
        logger.info(
          `sync.fulfillOwedRekeys: 409 on ${projectId}, reconciling and re-driving: ${errorMessage(err)}`,
        );
        await refetchAfterConflict(ctx, projectId, dataKeySet, userId);
      } else {
        logger.info(`sync.fulfillOwedRekeys: failed for ${projectId}: ${errorMessage(err)}`);
      }
    },
  );
}

async function refetchAfterConflict(
  ctx: SyncContext,
  projectId: string,
  dataKeySet: Uint8Array,
  userId: string,
): Promise<void> {
  try {
    await refetchProjectKey(ctx, projectId, dataKeySet, userId);
  } catch (err) {
    logger.info(`sync.fulfillOwedRekeys: failed for ${projectId}: ${errorMessage(err)}`);
  }
}

async function rotate(
  ctx: SyncContext,
  projectId: string,
  identity: RekeyIdentity,
  keys: PublishedKeys,
  dataKeySet: Uint8Array,
  userId: string,
): Promise<RekeyHold | null> {
  const { api, projectsRepo, events } = ctx.deps;
  const row = await projectsRepo.getByIdIncludingDeleted(projectId);
  if (!row) return null;
  const baseEpoch = keySetGenerations(row.encryption_key) - 1;

  const { members, invitations } = await api.getProjectMembers(projectId);
  const people = [
    ...members.filter((m) => !m.is_owner).map((m) => ({ userId: m.user_id, email: m.email })),
    ...invitations.map((i) => ({ userId: i.invitee_user_id, email: i.invitee_email })),
  ];
  const recipients: Recipient[] = [];
  for (const person of people)
    recipients.push({ ...person, ...(await keys.get(person.userId, person.email)) });
  const unverified = recipients.filter((r) => !isVerified(identity, r.userId, r.fingerprint));
  if (unverified.length > 0) {
    return {
      projectId,
      unverifiedRecipients: unverified.map(({ userId, email, fingerprint }) => ({
        userId,
        email,
        fingerprint,
      })),
    };
  }

  const epoch = baseEpoch + 1;
  if (epoch > MAX_EPOCH) {
    raise(events.syncError, rotationLimitText(projectId));
    return null;
  }
  const keySet = appendKeyGeneration(row.encryption_key, randomKey());
  const ownerKeyBlob = await wrapUnderDataKey(dataKeySet, keySet, projectKeyLabel(projectId, userId));
  const grants: ProjectKeyGrant[] = recipients.map((recipient) => {
    const fields: GrantFields = {
      version: GRANT_VERSION,
      projectId,
      keyEpoch: epoch,
      recipientUserId: recipient.userId,
    };
    const eciesBlob = sealGrant(recipient.bundle, keySet, fields);
    return {
      recipient_user_id: recipient.userId,
      key_epoch: epoch,
      version: GRANT_VERSION,
      ecies_blob: eciesBlob,
      signature: signGrant(identity.keypairSeed, fields, eciesBlob),
    };
  });
  await api.rekeyProject(projectId, { expected_base_epoch: baseEpoch, owner_key_blob: ownerKeyBlob, grants });
  // Only once the server holds it: a set kept locally but never sent would seal notes nobody else can open.
  await projectsRepo.updateEncryptionKey(projectId, keySet);
  logger.info(`sync.fulfillOwedRekeys: rotated project ${projectId} to epoch ${epoch}`);
  return null;
}
