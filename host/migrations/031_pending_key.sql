-- Pulled notes whose key generation is not held yet; the whole pull entry is
-- parked. No foreign key: a parked note has no row in notes, so whoever
-- deletes notes deletes their parked entries too.
CREATE TABLE pending_key (
  note_id TEXT PRIMARY KEY,
  project_id TEXT,
  epoch INTEGER NOT NULL,
  entry BLOB NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE INDEX pending_key_project ON pending_key(project_id);
