-- Note types: 'note', 'project_meta', 'user_profile'.
ALTER TABLE notes ADD COLUMN type TEXT NOT NULL DEFAULT 'note';
ALTER TABLE projects ADD COLUMN meta_note_id TEXT;
-- Nothing reads or writes bootstrap_since.
ALTER TABLE projects ADD COLUMN bootstrap_since INTEGER;
