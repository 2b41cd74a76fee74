-- Notes synced from a newer version, waiting to be re-projected.
CREATE TABLE IF NOT EXISTS note_reeval (
  note_id TEXT PRIMARY KEY,
  min_version TEXT NOT NULL,
  FOREIGN KEY (note_id) REFERENCES notes(id) ON DELETE CASCADE
);
