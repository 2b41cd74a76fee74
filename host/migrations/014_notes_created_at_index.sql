-- Keyset paging by (created_at, id).
CREATE INDEX notes_created_at ON notes(created_at, id) WHERE deleted_locally = 0 AND type = 'note';
DROP INDEX IF EXISTS notes_project;
CREATE INDEX notes_project ON notes(project_id, created_at, id) WHERE deleted_locally = 0 AND type = 'note';
