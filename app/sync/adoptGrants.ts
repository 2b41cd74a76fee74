// Adopting the key sets other members' devices granted to this user after a rotation. A grant is
// adopted only with a valid signature by a member of the project whom the user verified by
// fingerprint; grants of members not verified are put aside as deferrals for the user to verify,
// those of anyone else are refused.
import type { ProjectKeyGrant, ProjectMembers } from "../api/api-types";
import { errorMessage } from "../api/errors";
import { logger } from "../host/logger";
import { wrapUnderDataKey } from "../crypto/dataKey";
import { isKeySet, keySetGenerations } from "../crypto/keySet";
import { projectKeyLabel } from "../crypto/labels";
import type { RekeyDeferral } from "./appEvents";
import { GRANT_VERSION, openGrant, verifyGrant, type GrantFields } from "./grantMessage";
import { raise } from "./raise";
import { eachWithIdentity, PublishedKeys, type RekeyIdentity } from "./rekeyIdentity";
import type { SyncContext } from "./types";

export const verifyFailedText = (projectId: string): string =>
  `Failed to verify a project key update (${projectId}). It may be corrupt.`;
export const decryptFailedText = (projectId: string): string =>
  `Failed to decrypt a project key update (${projectId}). It may be corrupt.`;
export const malformedGrantText = (projectId: string): string =>
  `A project key update (${projectId}) was malformed and was ignored.`;

type Member = ProjectMembers["members"][number];

/** The members of each project (its owner among them), read once per call; null when unreadable. */
class ProjectMemberLists {
  private readonly byProject = new Map<string, Promise<Member[] | null>>();

  constructor(private readonly ctx: SyncContext) {}

  get(projectId: string): Promise<Member[] | null> {
    let known = this.byProject.get(projectId);
    if (!known) {
      known = this.ctx.deps.api.getProjectMembers(projectId).then(
        ({ members }) => members,
        (err: unknown) => {
          logger.info(`sync.adoptGrants: could not read the members of ${projectId}: ${errorMessage(err)}`);
          return null;
        },
      );
      this.byProject.set(projectId, known);
    }
    return known;
  }
}

/** Adopts what can be adopted; answers the grants put aside for the user to verify their signer. */
export async function adoptGrants(
  ctx: SyncContext,
  grants: readonly ProjectKeyGrant[],
  dataKeySet: Uint8Array,
  userId: string,
): Promise<RekeyDeferral[]> {
  const members = new ProjectMemberLists(ctx);
  const keys = new PublishedKeys(ctx);
  return eachWithIdentity(
    ctx,
    dataKeySet,
    userId,
    grants,
    (grant, identity) =>
      adoptOne(ctx, grant, grant.project_id ?? "", identity, members, keys, dataKeySet, userId),
    (grant, err) =>
      logger.info(
        `sync.adoptGrants: failed to adopt grant for ${grant.project_id ?? ""}: ${errorMessage(err)}`,
      ),
  );
}

async function adoptOne(
  ctx: SyncContext,
  grant: ProjectKeyGrant,
  projectId: string,
  identity: RekeyIdentity,
  memberLists: ProjectMemberLists,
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
  // Verification says who the signer is, not that they may choose this project's keys: only its
  // owner or a member may. Without the member list the grant waits for the next pull.
  const members = await memberLists.get(projectId);
  if (members === null) return null;
  const member = members.find((m) => m.user_id === signerUserId);
  if (!member) {
    logger.info(
      `sync.adoptGrants: refused grant for project ${projectId} by ${signerUserId || "no signer"}, ` +
        "who is not a member of it",
    );
    return null;
  }
  const email = identity.contacts.get(signerUserId)?.email || member.email || null;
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
