-- The archive flag, and narrower copies of the listing indexes for the default
-- view, which hides archived notes. The wider ones stay for the other queries.
ALTER TABLE notes ADD COLUMN archived INTEGER NOT NULL DEFAULT 0;
CREATE INDEX notes_listing_active ON notes(updated_at DESC) WHERE deleted_locally = 0 AND type = 'note' AND archived = 0;
CREATE INDEX notes_created_at_active ON notes(created_at, id) WHERE deleted_locally = 0 AND type = 'note' AND archived = 0;
CREATE INDEX notes_project_active ON notes(project_id, created_at, id) WHERE deleted_locally = 0 AND type = 'note' AND archived = 0;
