-- Images waiting for upload.
CREATE TABLE pending_uploads (
  id TEXT PRIMARY KEY,
  note_id TEXT NOT NULL,
  mime_type TEXT,
  width INTEGER,
  height INTEGER
);
CREATE INDEX pending_uploads_note_id ON pending_uploads(note_id);
