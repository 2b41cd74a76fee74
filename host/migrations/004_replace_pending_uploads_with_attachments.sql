-- Every attachment of a note, uploaded or not; waiting images become
-- attachments marked for upload.
CREATE TABLE IF NOT EXISTS attachments (
  id TEXT PRIMARY KEY,
  note_id TEXT NOT NULL,
  mime_type TEXT,
  width INTEGER,
  height INTEGER,
  pending_upload INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX attachments_note_id ON attachments(note_id);
INSERT INTO attachments (id, note_id, mime_type, width, height, pending_upload)
  SELECT id, note_id, mime_type, width, height, 1 FROM pending_uploads;
DROP TABLE pending_uploads;
