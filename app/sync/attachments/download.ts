// Fetching the attachments this device still lacks: the metadata first (which may park the file
// for a newer version or show that the local copy is already right), then the sealed file.
import { errorMessage, HttpError } from "../../api/errors";
import { logger } from "../../host/logger";
import { equalBytes } from "@noble/ciphers/utils.js";
import { decryptEnvelope, envelopeEpoch } from "../../crypto/envelope";
import { sha256 } from "../../crypto/hash";
import { keySetGeneration } from "../../crypto/keySet";
import { attachmentLabel } from "../../crypto/labels";
import { compareVersions, type AttachmentRow } from "../../db";
import { newestKey, resolveKeySet } from "../projectKeys";
import { raise } from "../raise";
import type { SyncContext, SyncEngineDeps } from "../types";
import { decompressAttachment } from "./codec";
import { decryptAttachmentMeta, encryptAttachmentMeta, isKnownMeta, type AttachmentMeta } from "./meta";

const LOG = "sync.retryPendingDownloads";

export async function retryPendingDownloads(ctx: SyncContext): Promise<Record<string, never>> {
  const { deps } = ctx;
  const dataKeySet = deps.accountRepo.getDataKey();
  if (!dataKeySet) return {};
  const rows = await deps.attachmentsRepo.listPendingDownload();
  if (rows.length === 0) return {};
  const progress = deps.syncStore.operations;
  progress.setAttachmentProgress({ downloaded: 0, total: rows.length });
  let done = 0;
  for (const row of rows) {
    await downloadOne(deps, dataKeySet, row);
    progress.setAttachmentProgress({ downloaded: ++done, total: rows.length });
  }
  return {};
}

async function downloadOne(deps: SyncEngineDeps, dataKeySet: Uint8Array, row: AttachmentRow): Promise<void> {
  const note = await deps.notesRepo.getById(row.note_id);
  if (!note) {
    await deps.attachmentsRepo.deleteById(row.id);
    return;
  }
  try {
    const keySet = await resolveKeySet(deps.projectsRepo, note.project_id, dataKeySet);
    const reply = await deps.api.getAttachment(row.id);
    let meta: AttachmentMeta | undefined;
    if (reply.encrypted_metadata) {
      const key = keySetGeneration(keySet, envelopeEpoch(reply.encrypted_metadata));
      if (!key) {
        logger.info(`${LOG}: awaiting key for ${row.id} metadata`);
        return;
      }
      try {
        const read = await decryptAttachmentMeta(key, row.id, reply.encrypted_metadata);
        if (!isKnownMeta(read)) {
          logger.info(`${LOG}: unknown metadata version for ${row.id}, ignoring`);
          return;
        }
        meta = read;
      } catch (err) {
        logger.info(`${LOG}: failed to decrypt metadata for ${row.id}: ${errorMessage(err)}`);
      }
    }
    const running = deps.api.appVersion ?? "0.0.0";
    if (meta?.m !== undefined && compareVersions(meta.m, running) > 0) {
      await deps.attachmentReevalRepo.upsert(row.id, meta.m);
      logger.info(`${LOG}: parked ${row.id} (needs ${meta.m})`);
      return;
    }
    const fetch = !(meta?.hash && (await localFileMatches(deps, row.id, meta.hash)));
    if (fetch) {
      const envelope = await deps.api.downloadFromPresignedUrl(reply.url);
      const key = keySetGeneration(keySet, envelopeEpoch(envelope));
      if (!key) {
        logger.info(`${LOG}: awaiting key for ${row.id} blob`);
        return;
      }
      const stored = await decryptEnvelope(key, envelope, attachmentLabel(row.id));
      const file = decompressAttachment(stored, meta?.c);
      await deps.writeAttachment(row.id, file);
      if (meta && !meta.hash) await backfillHash(deps, keySet, row.id, { ...meta, hash: sha256(file) });
    }
    await deps.db.transaction(async (tx) => {
      const attachments = deps.attachmentsRepo.withTx(tx);
      if (meta) {
        const { mime_type, width, height, filename, c, m } = meta;
        await attachments.updateMetadata(row.id, { mime_type, width, height, filename, c, m });
      }
      await attachments.markDownloaded(row.id);
      if (fetch) await deps.notesRepo.withTx(tx).touch(row.note_id);
    });
    if (fetch) raise(deps.events.notesChanged, { updated: [row.note_id] });
  } catch (err) {
    if (err instanceof HttpError && err.status === 404) {
      await deps.attachmentsRepo.deleteById(row.id);
      return;
    }
    logger.info(`${LOG}: failed ${row.id}: ${errorMessage(err)}`);
  }
}

async function localFileMatches(
  deps: SyncEngineDeps,
  attachmentId: string,
  hash: Uint8Array,
): Promise<boolean> {
  try {
    return equalBytes(sha256(await deps.readAttachment(attachmentId)), hash);
  } catch {
    return false;
  }
}

/** Older uploads carry no hash: give the server a record with it, so later checks can skip the fetch. */
async function backfillHash(
  deps: SyncEngineDeps,
  keySet: Uint8Array,
  attachmentId: string,
  meta: AttachmentMeta,
): Promise<void> {
  try {
    const { key, epoch } = newestKey(keySet);
    const encrypted_metadata = await encryptAttachmentMeta(key, attachmentId, meta, epoch);
    await deps.api.updateAttachmentMetadata(attachmentId, { encrypted_metadata });
  } catch (err) {
    logger.info(`${LOG}: hash backfill failed for ${attachmentId}: ${errorMessage(err)}`);
  }
}
