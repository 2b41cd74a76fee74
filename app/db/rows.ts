// Rows of the final schema as the repositories hand them out. Flags are 0 or 1, times epoch ms.

export type NoteType = "note" | "project_meta" | "user_profile";

/** Every column of `notes` in table order. */
export interface NoteColumns {
  id: string;
  owner_user_id: string;
  project_id: string | null;
  created_at: number;
  updated_at: number;
  crdt_doc: Uint8Array;
  plaintext: string | null;
  deleted_locally: number;
  is_task: number;
  is_done: number;
  type: NoteType;
  html: string | null;
  archived: number;
  import_id: string | null;
  reminder_at: number | null;
  server_clock: number | null;
  dirty: number;
  dirty_at: number | null;
}

/** A whole-row read of `notes`: the columns and the number of the note's live attachments. */
export interface NoteRow extends NoteColumns {
  attachment_count: number;
}

/**
 * A note as the feeds read it: a whole-row read without its document, which only the card's editor
 * and debug view need (they read it when they open). A whole row is one too.
 */
export type FeedNoteRow = Omit<NoteRow, "crdt_doc">;

/** A note waiting to be pushed. */
export interface DirtyNoteRow {
  note_id: string;
  server_clock: number | null;
  dirty_at: number | null;
}

export interface NoteSyncState {
  note_id: string;
  server_clock: number | null;
  dirty: number;
  dirty_at: number | null;
}

/** A note with a reminder as `listScheduledReminders` reads it. */
export interface ReminderRow {
  id: string;
  reminder_at: number;
  plaintext: string | null;
}

export interface AccountRow {
  user_id: string;
  email: string;
  session_token: string;
  encrypted_keypair_seed: Uint8Array;
  argon2_salt: Uint8Array;
  argon2_memory: number;
  argon2_iterations: number;
  argon2_parallelism: number;
  last_synced_clock: number | null;
  storage_bytes_used: number | null;
  storage_bytes_limit: number | null;
  local_only: number;
}

export interface ProjectRow {
  id: string;
  name: string;
  color: string;
  sort_order: number;
  /** The project's key set. */
  encryption_key: Uint8Array;
  created_at: number;
  updated_at: number;
  dirty: number;
  deleted_locally: number;
  server_pushed_at: number | null;
  meta_note_id: string | null;
  bootstrap_since: number | null;
  import_id: string | null;
  archived_at: number | null;
}
