// The push step of a sync pass: projects, notes, attachment deletions, then attachment uploads.
import type { NotesChange } from "../../stores/appEvents";
import { accountKeys } from "../accountKeys";
import { uploadPendingAttachments } from "../attachments/upload";
import { raise } from "../raise";
import type { SyncContext } from "../types";
import { pushAttachmentDeletions } from "./pushAttachmentDeletions";
import { pushPendingNotes } from "./pushNotes";
import { pushPendingProjects } from "./pushProjects";

export async function pushLocalChanges(ctx: SyncContext): Promise<NotesChange> {
  const { deps } = ctx;
  const keys = await accountKeys(ctx, "sync.pushPending");
  if (!keys) return {};
  const { dataKeySet, userId } = keys;
  await pushPendingProjects(ctx, userId, dataKeySet);
  const { accepted, metaPushed } = await pushPendingNotes(deps, userId, dataKeySet);
  if (metaPushed) raise(deps.events.projectsChanged, undefined);
  await pushAttachmentDeletions(deps);
  await uploadPendingAttachments(deps, dataKeySet);
  return accepted.length > 0 ? { updated: accepted } : {};
}
