// The export archive's JSON description and the records its readers return.
import type { DocumentJson } from "./documentJson";

export interface ExportAttachment {
  id: string;
  mime_type: string | null;
  width: number | null;
  height: number | null;
  filename: string | null;
}

export interface ExportNote {
  /** The note's import id when it has one, else its id. */
  id: string;
  /** Version 2. */
  document?: DocumentJson;
  /** Version 1: the full-state update as base64url text. */
  crdt_doc?: string;
  created_at: number;
  attachments: ExportAttachment[];
}

export interface ExportProject {
  /** Null for the personal notes. */
  id: string | null;
  /** Null marks the personal notes. */
  name: string | null;
  color: string | null;
  notes: ExportNote[];
}

export interface ExportJson {
  version: 1 | 2;
  /** ISO-8601 in UTC with milliseconds. */
  exported_at: string;
  projects: ExportProject[];
}

export interface ExportPreview {
  version: 1 | 2;
  exported_at: string;
  projects: { name: string | null; color: string | null; noteCount: number; attachmentCount: number }[];
}

export interface ImportResult {
  projectCount: number;
  noteCount: number;
  attachmentCount: number;
  skippedProjectCount: number;
  skippedNoteCount: number;
  skippedAttachmentCount: number;
  /** Archived ids of the notes skipped because their document does not load ("" for none). */
  unloadableNoteIds: string[];
}

export const EXPORT_JSON_ENTRY = "export.json";

export function attachmentEntryName(attachmentId: string): string {
  return `attachments/${attachmentId}.bin`;
}
