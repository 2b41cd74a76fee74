-- The account's sync position and the time of a note's dirty mark; every
-- existing note becomes dirty so that the first sync pushes it.
ALTER TABLE account ADD COLUMN last_synced_clock INTEGER;
ALTER TABLE sync_state ADD COLUMN dirty_at INTEGER;
UPDATE sync_state SET dirty_at = strftime('%s', 'now') * 1000 WHERE dirty = 1;
INSERT INTO sync_state (note_id, dirty, dirty_at)
  SELECT id, 1, strftime('%s', 'now') * 1000 FROM notes
  WHERE id NOT IN (SELECT note_id FROM sync_state);
