-- The sync marks become columns of notes. The order matters: the narrowed
-- trigger is in place before the copy, so the copy re-indexes nothing.
ALTER TABLE notes ADD COLUMN server_clock INTEGER;
ALTER TABLE notes ADD COLUMN dirty INTEGER NOT NULL DEFAULT 0;
ALTER TABLE notes ADD COLUMN dirty_at INTEGER;
DROP TRIGGER IF EXISTS notes_au;
-- Only an update that sets plaintext re-indexes the note.
CREATE TRIGGER notes_au AFTER UPDATE OF plaintext ON notes BEGIN
  INSERT INTO notes_fts(notes_fts, rowid, plaintext) VALUES('delete', old.rowid, old.plaintext);
  INSERT INTO notes_fts(rowid, plaintext) VALUES (new.rowid, new.plaintext);
END;
UPDATE notes SET
  server_clock = (SELECT ss.server_clock FROM sync_state ss WHERE ss.note_id = notes.id),
  dirty = COALESCE((SELECT ss.dirty FROM sync_state ss WHERE ss.note_id = notes.id), 0),
  dirty_at = (SELECT ss.dirty_at FROM sync_state ss WHERE ss.note_id = notes.id);
CREATE INDEX notes_dirty ON notes(dirty) WHERE dirty = 1;
DROP INDEX IF EXISTS sync_state_dirty;
DROP TABLE sync_state;
