// The push step of a sync pass: projects, notes, attachment deletions, then attachment uploads.
import type { NotesChange } from "../appEvents";
import { accountKeys } from "../accountKeys";
import { uploadPendingAttachments } from "../attachments/upload";
import { mergeNotesChanges } from "../changeTracker";
import { KeySetCache } from "../keySetCache";
import { raise } from "../raise";
import type { SyncContext } from "../types";
import { pushAttachmentDeletions } from "./pushAttachmentDeletions";
import { pushPendingNotes } from "./pushNotes";
import { pushPendingProjects } from "./pushProjects";
import { refetchConflicts } from "./refetchConflicts";

export async function pushLocalChanges(ctx: SyncContext): Promise<NotesChange> {
  const { deps } = ctx;
  const keys = await accountKeys(ctx, "sync.pushPending");
  if (!keys) return {};
  const { dataKeySet, userId } = keys;
  await pushPendingProjects(ctx, userId, dataKeySet);
  const keySets = new KeySetCache(deps.projectsRepo, dataKeySet);
  const first = await pushPendingNotes(deps, userId, keySets);
  let merged: NotesChange = {};
  let accepted = first.accepted;
  let metaPushed = first.metaPushed;
  if (first.conflicts.length > 0) {
    // Once: a note refused again stays dirty for the next pass.
    merged = await refetchConflicts(ctx, first.conflicts, { keySets, ownUserId: userId });
    const again = await pushPendingNotes(deps, userId, keySets, new Set(first.conflicts));
    accepted = [...accepted, ...again.accepted];
    metaPushed ||= again.metaPushed;
  }
  if (metaPushed) raise(deps.events.projectsChanged, undefined);
  await pushAttachmentDeletions(deps);
  await uploadPendingAttachments(deps, dataKeySet);
  return mergeNotesChanges([accepted.length > 0 ? { updated: accepted } : {}, merged]);
}
