// What one change-log entry does on this device, by its type. Only a note version that cannot be
// read is skipped; any other failure ends the pull so that its clock is not stored.
import type { NoteEntry, PullEntry } from "../../api/api-types";
import { errorMessage } from "../../api/errors";
import { logger } from "../../host/logger";
import type { ChangeTracker } from "../changeTracker";
import { loadProject } from "../loadProject";
import { purgeNoteLocally, purgeProjectLocally } from "../localPurge";
import { tryRefetchProjectKey } from "../projectKeys";
import { raise } from "../raise";
import type { SyncContext } from "../types";
import { applyOneVersion } from "./applyNoteEntry";
import { deleteNoteFromPull } from "./deleteNoteFromPull";
import type { ApplyKeys } from "./openVersion";
import { noteDecryptFailedText, UnreadableVersionError } from "./unreadable";
import type { VersionOutcome } from "./writeVersions";

export interface PullKeys extends ApplyKeys {
  dataKeySet: Uint8Array;
}

/** A batch's outcomes into the change, each unreadable version reported to the user. */
export function recordOutcomes(
  ctx: SyncContext,
  tracker: ChangeTracker,
  outcomes: readonly VersionOutcome[],
): void {
  for (const outcome of outcomes) {
    if ("result" in outcome) tracker.recordCrdtResult(outcome.result, outcome.entry);
    else reportUnreadable(ctx, outcome.entry.note_id, outcome.unreadable);
  }
}

function reportUnreadable(ctx: SyncContext, noteId: string, err: UnreadableVersionError): void {
  logger.info(`sync.pullRemote: failed to decrypt note ${noteId}: ${errorMessage(err)}`);
  raise(ctx.deps.events.syncError, noteDecryptFailedText(noteId));
}

const text = (value: unknown): string => (typeof value === "string" ? value : "");

export async function applyPullEntry(
  ctx: SyncContext,
  entry: PullEntry,
  tracker: ChangeTracker,
  keys: PullKeys,
): Promise<void> {
  const { dataKeySet, ownUserId } = keys;
  const projectId = text(entry.project_id);
  switch (entry.type) {
    case "crdt_update": {
      const note = entry as unknown as NoteEntry;
      try {
        tracker.recordCrdtResult(await applyOneVersion(ctx, note, keys), note);
      } catch (err) {
        if (!(err instanceof UnreadableVersionError)) throw err;
        reportUnreadable(ctx, note.note_id, err);
      }
      return;
    }
    case "note_deleted": {
      const noteId = text(entry.note_id);
      if (await deleteNoteFromPull(ctx, noteId)) tracker.addDeleted(noteId);
      tracker.untrack(noteId);
      return;
    }
    case "project_metadata_updated":
      await loadProject(ctx, projectId, dataKeySet, ownUserId);
      tracker.markProjectsChanged();
      return;
    case "member_added":
      if (text(entry.user_id) === ownUserId) await loadProject(ctx, projectId, dataKeySet, ownUserId);
      tracker.markProjectsChanged();
      return;
    case "member_removed":
      await memberRemoved(ctx, projectId, text(entry.user_id), tracker, ownUserId);
      return;
    case "project_invited":
    case "invitation_cancelled":
      tracker.markInvitationsChanged();
      return;
    case "rekey":
      if (await tryRefetchProjectKey(ctx, projectId, dataKeySet, ownUserId)) tracker.markProjectsChanged();
      return;
    default:
      logger.info(`sync.pullRemote: ignoring unknown pull entry type ${JSON.stringify(entry.type)}`);
  }
}

async function memberRemoved(
  ctx: SyncContext,
  projectId: string,
  userId: string,
  tracker: ChangeTracker,
  ownUserId: string,
): Promise<void> {
  if (userId === ownUserId) {
    for (const noteId of await purgeProjectLocally(ctx, projectId)) {
      tracker.addDeleted(noteId);
      tracker.untrack(noteId);
    }
    logger.info(`sync.pullRemote: purged project ${projectId} (member_removed)`);
  } else {
    const profile = await ctx.deps.notesRepo.getProfileNote(userId, projectId);
    if (profile) {
      await purgeNoteLocally(ctx, profile.id);
      tracker.addProfileProject(projectId);
    }
  }
  tracker.markProjectsChanged();
}
