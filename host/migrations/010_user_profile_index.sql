CREATE INDEX IF NOT EXISTS notes_user_profile ON notes(owner_user_id, project_id)
  WHERE type = 'user_profile' AND deleted_locally = 0;
