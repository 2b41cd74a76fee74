-- Attachments from a newer version, parked until this one catches up, and two
-- columns that mirror the attachment's server metadata.
CREATE TABLE IF NOT EXISTS attachment_reeval (
  attachment_id TEXT PRIMARY KEY,
  min_version TEXT NOT NULL,
  FOREIGN KEY (attachment_id) REFERENCES attachments(id) ON DELETE CASCADE
);
-- Compression codec of the stored blob.
ALTER TABLE attachments ADD COLUMN c INTEGER;
-- Minimum application version able to read it.
ALTER TABLE attachments ADD COLUMN m TEXT;
