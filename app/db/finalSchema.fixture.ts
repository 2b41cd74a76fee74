// The schema every database must have once all migrations have run, written
// out by hand from the design (not captured from a run): columns as
// "name TYPE [NOT NULL] [DEFAULT value]" in table order.

const notesColumns = [
  "id TEXT",
  "owner_user_id TEXT NOT NULL",
  "project_id TEXT",
  "created_at INTEGER NOT NULL",
  "updated_at INTEGER NOT NULL",
  "crdt_doc BLOB NOT NULL",
  "plaintext TEXT",
  "deleted_locally INTEGER NOT NULL DEFAULT 0",
  "is_task INTEGER NOT NULL DEFAULT 0",
  "is_done INTEGER NOT NULL DEFAULT 0",
  "type TEXT NOT NULL DEFAULT 'note'",
  "html TEXT",
  "archived INTEGER NOT NULL DEFAULT 0",
  "import_id TEXT",
  "reminder_at INTEGER",
  "server_clock INTEGER",
  "dirty INTEGER NOT NULL DEFAULT 0",
  "dirty_at INTEGER",
];

export interface TableShape {
  columns: string[];
  /** Primary key columns in key order; a non-binary collation is written after the name. */
  primaryKey: string[];
}

export const finalTables: Record<string, TableShape> = {
  account: {
    columns: [
      "user_id TEXT",
      "email TEXT NOT NULL",
      "session_token TEXT NOT NULL",
      "encrypted_keypair_seed BLOB NOT NULL",
      "argon2_salt BLOB NOT NULL",
      "argon2_memory INTEGER NOT NULL",
      "argon2_iterations INTEGER NOT NULL",
      "argon2_parallelism INTEGER NOT NULL",
      "last_synced_clock INTEGER",
      "storage_bytes_used INTEGER",
      "storage_bytes_limit INTEGER",
      "local_only INTEGER NOT NULL DEFAULT 0",
    ],
    primaryKey: ["user_id"],
  },
  notes: { columns: notesColumns, primaryKey: ["id"] },
  projects: {
    columns: [
      "id TEXT",
      "name TEXT NOT NULL",
      "color TEXT NOT NULL",
      "sort_order INTEGER NOT NULL DEFAULT 0",
      "encryption_key BLOB NOT NULL",
      "created_at INTEGER NOT NULL",
      "updated_at INTEGER NOT NULL",
      "dirty INTEGER NOT NULL DEFAULT 1",
      "deleted_locally INTEGER NOT NULL DEFAULT 0",
      "server_pushed_at INTEGER DEFAULT NULL",
      "meta_note_id TEXT",
      "bootstrap_since INTEGER",
      "import_id TEXT",
      "archived_at INTEGER",
    ],
    primaryKey: ["id"],
  },
  attachments: {
    columns: [
      "id TEXT",
      "note_id TEXT NOT NULL",
      "mime_type TEXT",
      "width INTEGER",
      "height INTEGER",
      "pending_upload INTEGER NOT NULL DEFAULT 0",
      "deleted_locally INTEGER NOT NULL DEFAULT 0",
      "pending_download INTEGER NOT NULL DEFAULT 0",
      "filename TEXT",
      "c INTEGER",
      "m TEXT",
    ],
    primaryKey: ["id"],
  },
  pending_invitations: {
    columns: [
      "invitation_id TEXT",
      "project_id TEXT NOT NULL",
      "invited_by TEXT NOT NULL",
      "invited_by_email TEXT NOT NULL",
      "invited_by_public_key BLOB NOT NULL",
      "encrypted_preview BLOB NOT NULL",
      "encrypted_project_key BLOB NOT NULL",
      "signature BLOB NOT NULL",
      "created_at INTEGER NOT NULL",
    ],
    primaryKey: ["invitation_id"],
  },
  verified_keys: {
    columns: ["user_id TEXT", "public_key BLOB NOT NULL", "verified_at INTEGER NOT NULL"],
    primaryKey: ["user_id"],
  },
  note_tags: {
    columns: ["note_id TEXT NOT NULL", "tag TEXT NOT NULL"],
    primaryKey: ["note_id", "tag COLLATE NOCASE"],
  },
  note_reeval: { columns: ["note_id TEXT", "min_version TEXT NOT NULL"], primaryKey: ["note_id"] },
  reconcile_run: {
    columns: [
      "id INTEGER",
      "force INTEGER NOT NULL DEFAULT 0",
      "planned INTEGER NOT NULL DEFAULT 0",
      "total INTEGER NOT NULL DEFAULT 0",
      "attempts INTEGER NOT NULL DEFAULT 0",
    ],
    primaryKey: ["id"],
  },
  reconcile_queue: {
    columns: [
      "kind TEXT NOT NULL",
      "entity_id TEXT NOT NULL",
      "force INTEGER NOT NULL DEFAULT 0",
      "was_dirty INTEGER NOT NULL DEFAULT 0",
    ],
    primaryKey: ["kind", "entity_id"],
  },
  reconcile_manifest_notes: { columns: ["note_id TEXT"], primaryKey: ["note_id"] },
  attachment_reeval: {
    columns: ["attachment_id TEXT", "min_version TEXT NOT NULL"],
    primaryKey: ["attachment_id"],
  },
  drafts: { columns: ["target TEXT", "payload BLOB NOT NULL"], primaryKey: ["target"] },
  pending_key: {
    columns: [
      "note_id TEXT",
      "project_id TEXT",
      "epoch INTEGER NOT NULL",
      "entry BLOB NOT NULL",
      "created_at INTEGER NOT NULL",
    ],
    primaryKey: ["note_id"],
  },
  leaving_project_notes: { columns: notesColumns, primaryKey: ["id"] },
  _migrations: { columns: ["id INTEGER"], primaryKey: ["id"] },
};

/** The full-text table: external content of notes, keyed by rowid, trigram tokens. */
export const ftsTable = {
  name: "notes_fts",
  using: "fts5(plaintext, content='notes', content_rowid='rowid', tokenize='trigram')",
};

/** "name ON table(key columns)" and the partial index's WHERE clause, if any. */
export const finalIndexes: string[] = [
  "attachments_note_id ON attachments(note_id)",
  "notes_user_profile ON notes(owner_user_id, project_id) WHERE type = 'user_profile' AND deleted_locally = 0",
  "notes_listing ON notes(updated_at DESC) WHERE deleted_locally = 0 AND type = 'note'",
  "notes_project_profiles ON notes(project_id) WHERE type = 'user_profile' AND deleted_locally = 0",
  "notes_created_at ON notes(created_at, id) WHERE deleted_locally = 0 AND type = 'note'",
  "notes_project ON notes(project_id, created_at, id) WHERE deleted_locally = 0 AND type = 'note'",
  "idx_note_tags_tag ON note_tags(tag COLLATE NOCASE)",
  "notes_listing_active ON notes(updated_at DESC) WHERE deleted_locally = 0 AND type = 'note' AND archived = 0",
  "notes_created_at_active ON notes(created_at, id) WHERE deleted_locally = 0 AND type = 'note' AND archived = 0",
  "notes_project_active ON notes(project_id, created_at, id) WHERE deleted_locally = 0 AND type = 'note' AND archived = 0",
  "notes_import_id ON notes(import_id) WHERE import_id IS NOT NULL",
  "projects_import_id ON projects(import_id) WHERE import_id IS NOT NULL",
  "notes_reminder_at ON notes(reminder_at) WHERE reminder_at IS NOT NULL AND deleted_locally = 0 AND type = 'note'",
  "notes_dirty ON notes(dirty) WHERE dirty = 1",
  "pending_key_project ON pending_key(project_id)",
  "leaving_project_notes_project ON leaving_project_notes(project_id)",
];

/** "table.column -> table(column) ON DELETE action": every foreign key of the schema. */
export const finalForeignKeys: string[] = [
  "note_tags.note_id -> notes(id) ON DELETE CASCADE",
  "note_reeval.note_id -> notes(id) ON DELETE CASCADE",
  "attachment_reeval.attachment_id -> attachments(id) ON DELETE CASCADE",
];

export const finalTriggers: string[] = [
  "notes_ai AFTER INSERT ON notes",
  "notes_ad AFTER DELETE ON notes",
  "notes_au AFTER UPDATE OF plaintext ON notes",
];
