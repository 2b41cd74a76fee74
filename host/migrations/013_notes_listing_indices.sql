-- Partial indexes for the note listings and the sync marks. Queries write the
-- same conditions as literals so that the planner matches them.
CREATE INDEX notes_listing ON notes(updated_at DESC) WHERE deleted_locally = 0 AND type = 'note';
CREATE INDEX notes_project ON notes(project_id, id) WHERE deleted_locally = 0 AND type = 'note';
-- Profile notes by project alone (notes_user_profile is owner-first).
CREATE INDEX notes_project_profiles ON notes(project_id) WHERE type = 'user_profile' AND deleted_locally = 0;
CREATE INDEX sync_state_dirty ON sync_state(dirty) WHERE dirty = 1;
