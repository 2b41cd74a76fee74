import type { AttachmentReevalRow } from "./tableRows";
import type { DbAdapter } from "./types";
import { compareVersions } from "./versions";

/** Attachments parked because their metadata needs a newer application version. */
export class AttachmentReevalRepository {
  constructor(readonly db: DbAdapter) {}

  withTx(tx: DbAdapter): AttachmentReevalRepository {
    return tx === this.db ? this : new AttachmentReevalRepository(tx);
  }

  /** Parks the attachment (again) with this version; fails when no attachment row has the id. */
  async upsert(attachmentId: string, minVersion: string): Promise<void> {
    await this.db.execute(
      "INSERT INTO attachment_reeval (attachment_id, min_version) VALUES (?, ?) ON CONFLICT(attachment_id) DO UPDATE SET min_version = excluded.min_version",
      [attachmentId, minVersion],
    );
  }

  async delete(attachmentId: string): Promise<void> {
    await this.db.execute("DELETE FROM attachment_reeval WHERE attachment_id = ?", [attachmentId]);
  }

  listAll(): Promise<AttachmentReevalRow[]> {
    return this.db.select<AttachmentReevalRow>("SELECT attachment_id, min_version FROM attachment_reeval");
  }
}

/**
 * Releases the parked attachments that `currentVersion` can read, one delete after another, and
 * returns their ids in the order read. A released row is still pending download, so the next
 * download pass fetches it. Stops at the first failing delete; those released before it stay so.
 */
export async function reevaluatePendingAttachments(input: {
  attachmentReevalRepo: AttachmentReevalRepository;
  currentVersion: string;
}): Promise<string[]> {
  const released: string[] = [];
  for (const row of await input.attachmentReevalRepo.listAll()) {
    if (compareVersions(row.min_version, input.currentVersion) > 0) continue;
    await input.attachmentReevalRepo.delete(row.attachment_id);
    released.push(row.attachment_id);
  }
  return released;
}
