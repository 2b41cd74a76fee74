-- The id a note or project had in an imported archive.
ALTER TABLE notes ADD COLUMN import_id TEXT;
ALTER TABLE projects ADD COLUMN import_id TEXT;
CREATE INDEX notes_import_id ON notes(import_id) WHERE import_id IS NOT NULL;
CREATE INDEX projects_import_id ON projects(import_id) WHERE import_id IS NOT NULL;
