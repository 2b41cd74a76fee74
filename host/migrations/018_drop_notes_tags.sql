-- Tags live in note_tags now; no data moves.
ALTER TABLE notes DROP COLUMN tags;
