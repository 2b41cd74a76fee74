// The push step of a sync pass: projects, notes, attachment deletions, then attachment uploads.
import { logger } from "../../api/logger";
import type { NotesChange } from "../../stores/appEvents";
import { uploadPendingAttachments } from "../attachments/upload";
import { raise } from "../raise";
import type { SyncContext } from "../types";
import { pushAttachmentDeletions } from "./pushAttachmentDeletions";
import { pushPendingNotes } from "./pushNotes";
import { pushPendingProjects } from "./pushProjects";

export async function pushLocalChanges(ctx: SyncContext): Promise<NotesChange> {
  const { deps } = ctx;
  const dataKeySet = deps.accountRepo.getDataKey();
  if (!dataKeySet) {
    logger.info("sync.pushPending: no data key, skipping");
    return {};
  }
  const account = await deps.accountRepo.get();
  if (!account) return {};
  await pushPendingProjects(ctx, account.user_id, dataKeySet);
  const { accepted, metaPushed } = await pushPendingNotes(deps, account.user_id, dataKeySet);
  if (metaPushed) raise(deps.events.projectsChanged, undefined);
  await pushAttachmentDeletions(deps);
  await uploadPendingAttachments(deps, dataKeySet);
  return accepted.length > 0 ? { updated: accepted } : {};
}
