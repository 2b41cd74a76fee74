// The attachments a pulled note version gained or lost. Ids arrive from other members' devices:
// one that is not a UUID would become a file name, so it is skipped.
import type { NoteEntry } from "../../api/api-types";
import { errorMessage } from "../../api/errors";
import { isUuid } from "../../api/ids";
import { logger } from "../../host/logger";
import type { SyncContext } from "../types";

function checkedIds(ids: readonly unknown[] | undefined, noteId: string, list: string): string[] {
  const checked: string[] = [];
  for (const id of ids ?? []) {
    if (isUuid(id)) checked.push(id);
    else
      logger.info(`sync.pullRemote: skipped an attachment id in ${list} of note ${noteId} that is not an id`);
  }
  return checked;
}

/** Whether the version names any attachment it gained or lost (nearly all name none). */
export function listsAttachments(entry: NoteEntry): boolean {
  return (entry.attachments_added?.length ?? 0) > 0 || (entry.attachments_removed?.length ?? 0) > 0;
}

export async function applyAttachmentLists(ctx: SyncContext, entry: NoteEntry): Promise<void> {
  const { attachmentsRepo, deleteAttachment } = ctx.deps;
  const noteId = entry.note_id;
  const added = checkedIds(entry.attachments_added, noteId, "attachments_added");
  const removed = checkedIds(entry.attachments_removed, noteId, "attachments_removed");
  if (added.length === 0 && removed.length === 0) return;
  const held = new Map((await attachmentsRepo.listByNoteIdUncached(noteId)).map((row) => [row.id, row]));
  for (const id of added) {
    if (!held.has(id)) await attachmentsRepo.insertPendingDownload({ id, note_id: noteId });
  }
  for (const id of removed) {
    const row = held.get(id);
    if (!row || row.pending_upload === 1) continue;
    try {
      await deleteAttachment(id);
    } catch (err) {
      logger.info(`sync.pullRemote: failed to delete attachment file ${id}: ${errorMessage(err)}`);
    }
    await attachmentsRepo.deleteById(id);
  }
}
