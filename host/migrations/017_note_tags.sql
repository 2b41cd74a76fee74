-- One row per note and tag. NOCASE keeps a note from holding a tag twice in
-- different case. Rows come from the documents when notes are saved, not from
-- the old notes.tags column.
CREATE TABLE IF NOT EXISTS note_tags (
  note_id TEXT NOT NULL,
  tag TEXT NOT NULL COLLATE NOCASE,
  PRIMARY KEY (note_id, tag),
  FOREIGN KEY (note_id) REFERENCES notes(id) ON DELETE CASCADE
);
CREATE INDEX IF NOT EXISTS idx_note_tags_tag ON note_tags(tag COLLATE NOCASE);
