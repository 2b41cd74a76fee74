// Sending the attachments still waiting for upload: compressed when that helps, sealed with the
// note's newest key, metadata alongside, through the server's presigned storage URL.
import { errorMessage, HttpError } from "../../api/errors";
import { logger } from "../../host/logger";
import { encryptEnvelope } from "../../crypto/envelope";
import { sha256 } from "../../crypto/hash";
import { attachmentLabel } from "../../crypto/labels";
import type { AttachmentRow } from "../../db";
import { newestKey, resolveKeySet } from "../projectKeys";
import { raise } from "../raise";
import type { SyncEngineDeps } from "../types";
import { compressAttachment } from "./codec";
import { encryptAttachmentMeta, type AttachmentMeta } from "./meta";

export async function uploadPendingAttachments(deps: SyncEngineDeps, dataKeySet: Uint8Array): Promise<void> {
  for (const row of await deps.attachmentsRepo.listAllPending()) {
    const noteId = await uploadOne(deps, dataKeySet, row);
    if (noteId === undefined) continue;
    await deps.notesRepo.touch(noteId);
    raise(deps.events.notesChanged, { updated: [noteId] });
  }
}

/** Uploads one attachment; answers its note id when the server now has it. */
async function uploadOne(
  deps: SyncEngineDeps,
  dataKeySet: Uint8Array,
  row: AttachmentRow,
): Promise<string | undefined> {
  const note = await deps.notesRepo.getByIdIncludingDeleted(row.note_id);
  if (!note || note.deleted_locally) {
    await deps.attachmentsRepo.softDelete(row.id);
    logger.info(`sync.pushPending: dropping attachment ${row.id} — parent note ${row.note_id} is deleted`);
    return undefined;
  }
  try {
    const file = await deps.readAttachment(row.id);
    const { key, epoch } = newestKey(await resolveKeySet(deps.projectsRepo, note.project_id, dataKeySet));
    const stored = compressAttachment(file);
    const envelope = await encryptEnvelope(key, stored.bytes, attachmentLabel(row.id), epoch);
    const meta: AttachmentMeta = {
      v: 0,
      filename: row.filename,
      mime_type: row.mime_type ?? "application/octet-stream",
      width: row.width ?? 0,
      height: row.height ?? 0,
      hash: sha256(file),
    };
    if (stored.c !== undefined) meta.c = stored.c;
    if (stored.m !== undefined) meta.m = stored.m;
    const encrypted_metadata = await encryptAttachmentMeta(key, row.id, meta, epoch);
    const { upload_url } = await deps.api.beginUpload(row.id, {
      note_id: row.note_id,
      encrypted_size: envelope.length,
      encrypted_metadata,
    });
    await deps.api.uploadToPresignedUrl(upload_url, envelope);
    await deps.api.completeUpload(row.id);
    await deps.attachmentsRepo.markUploaded(row.id);
    logger.info(`sync.pushPending: uploaded attachment ${row.id}`);
    return row.note_id;
  } catch (err) {
    if (err instanceof HttpError && err.status === 409) {
      await deps.attachmentsRepo.markUploaded(row.id);
      logger.info(`sync.pushPending: attachment ${row.id} already exists (409), marked uploaded`);
      return row.note_id;
    }
    if (err instanceof HttpError && err.status === 404) {
      logger.info(`sync.pushPending: note not found for attachment ${row.id}, will retry later`);
    } else {
      logger.info(`sync.pushPending: attachment upload failed for ${row.id}: ${errorMessage(err)}`);
    }
    return undefined;
  }
}
