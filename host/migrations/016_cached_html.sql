-- The note's rendered HTML, kept beside the plain text.
ALTER TABLE notes ADD COLUMN html TEXT;
