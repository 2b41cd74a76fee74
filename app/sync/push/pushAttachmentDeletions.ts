// Removing attachments deleted on this device: from the server when they ever reached it, then the
// local file and row.
import { errorMessage, HttpError } from "../../api/errors";
import { logger } from "../../host/logger";
import type { SyncEngineDeps } from "../types";

export async function pushAttachmentDeletions(deps: SyncEngineDeps): Promise<void> {
  for (const row of await deps.attachmentsRepo.listPendingDeletion()) {
    if (row.pending_upload === 0) {
      try {
        await deps.api.deleteAttachment(row.id);
      } catch (err) {
        if (!(err instanceof HttpError && err.status === 404)) {
          logger.info(`sync.pushPending: attachment delete failed for ${row.id}: ${errorMessage(err)}`);
          continue;
        }
      }
    }
    try {
      await deps.deleteAttachment(row.id);
    } catch (err) {
      logger.info(`sync.pushPending: local attachment delete failed for ${row.id}: ${errorMessage(err)}`);
    }
    await deps.attachmentsRepo.deleteById(row.id);
    logger.info(`sync.pushPending: deleted attachment ${row.id}`);
  }
}
