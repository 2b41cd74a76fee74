-- The reminder time of a note (epoch ms).
ALTER TABLE notes ADD COLUMN reminder_at INTEGER;
CREATE INDEX notes_reminder_at ON notes(reminder_at) WHERE reminder_at IS NOT NULL AND deleted_locally = 0 AND type = 'note';
