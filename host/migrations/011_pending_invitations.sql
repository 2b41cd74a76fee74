-- Received project invitations, and a table of verified keys (unused).
CREATE TABLE pending_invitations (
  invitation_id TEXT PRIMARY KEY,
  project_id TEXT NOT NULL,
  invited_by TEXT NOT NULL,
  invited_by_email TEXT NOT NULL,
  invited_by_public_key BLOB NOT NULL,
  encrypted_preview BLOB NOT NULL,
  encrypted_project_key BLOB NOT NULL,
  signature BLOB NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE verified_keys (
  user_id TEXT PRIMARY KEY,
  public_key BLOB NOT NULL,
  verified_at INTEGER NOT NULL
);
