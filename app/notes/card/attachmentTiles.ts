// A note's images as tiles: the window-wide cache of their object URLs and the resolution of a
// note's attachment rows into tiles (a file read and an object URL for each row not yet cached).
import { BoundedMap } from "../../db/boundedMap";
import type { AttachmentRow } from "../../db/tableRows";

export interface AttachmentTile {
  id: string;
  /** An object URL, or empty while the image is not available. */
  url: string;
  pendingUpload: number;
  pendingDownload: number;
}

export const attachmentUrlCacheSize = 500;

/**
 * Object URLs by attachment id for the whole window. They outlive the cards, so scrolling back
 * shows the images at once; the oldest inserted goes first when full, and every URL that leaves
 * is revoked.
 */
export const attachmentUrlCache = new BoundedMap<string, string>(attachmentUrlCacheSize, (_id, url) =>
  URL.revokeObjectURL(url),
);

function tileOf(row: AttachmentRow, url: string): AttachmentTile {
  return { id: row.id, url, pendingUpload: row.pending_upload, pendingDownload: row.pending_download };
}

/** The tiles as far as the cache knows them: a cached URL or an empty one. */
export function cachedTiles(rows: readonly AttachmentRow[]): AttachmentTile[] {
  return rows.map((row) => tileOf(row, attachmentUrlCache.get(row.id) ?? ""));
}

async function resolveTile(
  row: AttachmentRow,
  readAttachment: (id: string) => Promise<Uint8Array>,
): Promise<AttachmentTile> {
  if (row.pending_download === 1) return tileOf(row, "");
  const cached = attachmentUrlCache.get(row.id);
  if (cached !== undefined) return tileOf(row, cached);
  const bytes = await readAttachment(row.id);
  // Another card may have cached the same image while this file was read.
  const meanwhile = attachmentUrlCache.get(row.id);
  if (meanwhile !== undefined) return tileOf(row, meanwhile);
  const url = URL.createObjectURL(
    new Blob([bytes as Uint8Array<ArrayBuffer>], { type: row.mime_type ?? "application/octet-stream" }),
  );
  attachmentUrlCache.set(row.id, url);
  return tileOf(row, url);
}

/** Every row's tile, resolved in parallel; rejects when any file cannot be read. */
export function resolveTiles(
  rows: readonly AttachmentRow[],
  readAttachment: (id: string) => Promise<Uint8Array>,
): Promise<AttachmentTile[]> {
  return Promise.all(rows.map((row) => resolveTile(row, readAttachment)));
}
