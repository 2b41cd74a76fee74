// Rows of the attachment, re-evaluation, reconcile, draft, invitation and parked-key tables as
// their repositories hand them out. Flags are 0 or 1, times epoch ms.
import type { ProjectInvitation } from "../api/api-types";

export interface AttachmentRow {
  id: string;
  note_id: string;
  mime_type: string | null;
  width: number | null;
  height: number | null;
  pending_upload: number;
  deleted_locally: number;
  pending_download: number;
  filename: string | null;
  /** Compression codec of the stored blob, from the server's metadata. */
  c: number | null;
  /** Minimum application version able to read the blob, from the server's metadata. */
  m: string | null;
}

export interface AttachmentReevalRow {
  attachment_id: string;
  min_version: string;
}

export interface NoteReevalRow {
  note_id: string;
  min_version: string;
}

export interface TagCount {
  tag: string;
  count: number;
}

export interface ReconcileRunRow {
  id: number;
  force: number;
  planned: number;
  total: number;
  attempts: number;
}

export type ReconcileNoteKind = "note";
export type ReconcileProjectKind = "project_load" | "project_purge";
export type ReconcileKind = ReconcileNoteKind | ReconcileProjectKind;

export interface ReconcileQueueRow {
  kind: ReconcileKind;
  entity_id: string;
  force: number;
  was_dirty: number;
}

export interface ReconcileManifestNoteRow {
  note_id: string;
}

export interface DraftRow {
  target: string;
  payload: Uint8Array;
}

/** A received invitation exactly as the server lists it. */
export type PendingInvitationRow = ProjectInvitation;

export interface PendingKeyRow {
  note_id: string;
  /** Null for a personal note. */
  project_id: string | null;
  /** The key generation the note's envelope needs. */
  epoch: number;
  /** The whole pull entry, wire-encoded. */
  entry: Uint8Array;
  created_at: number;
}
