// Project key sets: choosing the set a note is sealed with, the generation new writes use, and
// opening (or refreshing) the copy the server keeps wrapped under the user's data key.
import { errorMessage } from "../api/errors";
import { logger } from "../host/logger";
import { firstByteText } from "../crypto/bytes";
import { unwrapUnderDataKey } from "../crypto/dataKey";
import { isEnvelope } from "../crypto/envelope";
import { isKeySet, keySetGeneration, keySetGenerations } from "../crypto/keySet";
import { projectKeyLabel } from "../crypto/labels";
import type { ProjectsRepository } from "../db";
import { raise } from "./raise";
import type { SyncContext } from "./types";

/** A wrapped project key, or the key set inside it, has a format this version cannot read. */
export class UnsupportedKeyFormatError extends Error {
  override name = "UnsupportedKeyFormatError";
}

/** What the user is shown when a project's key cannot be read by this version. */
export function newerKeyFormatText(projectId: string): string {
  return `A project (${projectId}) uses a newer key format this app can't read. Update the app.`;
}

/**
 * The key set of a project's notes, or the data-key set for personal notes. A project deleted
 * locally still answers, so the notes of a project being left can still be opened.
 */
export async function resolveKeySet(
  projectsRepo: ProjectsRepository,
  projectId: string | null | undefined,
  dataKeySet: Uint8Array,
): Promise<Uint8Array> {
  if (projectId === null || projectId === undefined) return dataKeySet;
  const row = await projectsRepo.getByIdIncludingDeleted(projectId);
  if (!row) throw new Error(`resolveKeySet: project ${projectId} not found`);
  return row.encryption_key;
}

/** The generation new writes are sealed with: the newest one. */
export function newestKey(keySet: Uint8Array): { key: Uint8Array; epoch: number } {
  const epoch = keySetGenerations(keySet) - 1;
  const key = keySetGeneration(keySet, epoch);
  if (key === null) throw new Error("Corrupt key set");
  return { key, epoch };
}

/** Opens a project key set wrapped under a generation of the user's data-key set. */
export async function unwrapProjectKey(
  dataKeySet: Uint8Array,
  wrapped: Uint8Array,
  projectId: string,
  userId: string,
): Promise<Uint8Array> {
  if (!isEnvelope(wrapped)) {
    throw new UnsupportedKeyFormatError(
      `project ${projectId} wrapped key has an unsupported envelope version ${firstByteText(wrapped)}`,
    );
  }
  const keySet = await unwrapUnderDataKey(dataKeySet, wrapped, projectKeyLabel(projectId, userId));
  if (!isKeySet(keySet)) {
    throw new UnsupportedKeyFormatError(
      `project ${projectId} key container has an unsupported version ${firstByteText(keySet)}`,
    );
  }
  return keySet;
}

/**
 * Takes the server's key set when it has more generations than the local one (a set is only
 * ever appended to, so fewer or as many is never newer). True when the local set was replaced.
 */
export async function refetchProjectKey(
  ctx: SyncContext,
  projectId: string,
  dataKeySet: Uint8Array,
  userId: string,
): Promise<boolean> {
  const { api, projectsRepo } = ctx.deps;
  const row = await projectsRepo.getByIdIncludingDeleted(projectId);
  if (!row) return false;
  const reply = await api.getProjectKey(projectId);
  const fetched = await unwrapProjectKey(dataKeySet, reply.encrypted_project_key, projectId, userId);
  if (keySetGenerations(fetched) <= keySetGenerations(row.encryption_key)) return false;
  await projectsRepo.updateEncryptionKey(projectId, fetched);
  return true;
}

/** `refetchProjectKey` that reports its failure and answers false instead of throwing. */
export async function tryRefetchProjectKey(
  ctx: SyncContext,
  projectId: string,
  dataKeySet: Uint8Array,
  userId: string,
): Promise<boolean> {
  try {
    return await refetchProjectKey(ctx, projectId, dataKeySet, userId);
  } catch (err) {
    if (err instanceof UnsupportedKeyFormatError)
      raise(ctx.deps.events.syncError, newerKeyFormatText(projectId));
    logger.info(`sync.pullRemote: rekey-event refetch failed for ${projectId}: ${errorMessage(err)}`);
    return false;
  }
}
