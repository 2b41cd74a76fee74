-- The notes of a project being left, held until the server confirms the leave.
-- Notes move in and out with INSERT ... SELECT *, which copies by position:
-- any change to the columns of notes must be made here the same way.
-- No triggers: held notes are not searchable.
CREATE TABLE leaving_project_notes (
  id TEXT PRIMARY KEY,
  owner_user_id TEXT NOT NULL,
  project_id TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  crdt_doc BLOB NOT NULL,
  plaintext TEXT,
  deleted_locally INTEGER NOT NULL DEFAULT 0,
  is_task INTEGER NOT NULL DEFAULT 0,
  is_done INTEGER NOT NULL DEFAULT 0,
  type TEXT NOT NULL DEFAULT 'note',
  html TEXT,
  archived INTEGER NOT NULL DEFAULT 0,
  import_id TEXT,
  reminder_at INTEGER,
  server_clock INTEGER,
  dirty INTEGER NOT NULL DEFAULT 0,
  dirty_at INTEGER
);
CREATE INDEX leaving_project_notes_project ON leaving_project_notes(project_id);
