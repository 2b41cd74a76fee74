-- The account, the notes with their full-text index, and the per-note sync marks.

-- One row: the signed-in user's identity and key material.
CREATE TABLE account (
  user_id TEXT PRIMARY KEY,
  email TEXT NOT NULL,
  session_token TEXT NOT NULL,
  encrypted_keypair_seed BLOB NOT NULL,
  argon2_salt BLOB NOT NULL,
  argon2_memory INTEGER NOT NULL,
  argon2_iterations INTEGER NOT NULL,
  argon2_parallelism INTEGER NOT NULL
);

-- No INTEGER PRIMARY KEY: the implicit rowid is the full-text index's key.
CREATE TABLE notes (
  id TEXT PRIMARY KEY,
  owner_user_id TEXT NOT NULL,
  project_id TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  crdt_doc BLOB NOT NULL,
  tags TEXT,
  plaintext TEXT,
  deleted_locally INTEGER NOT NULL DEFAULT 0
);

-- External content: the index stores no text and reads notes.plaintext by rowid.
CREATE VIRTUAL TABLE notes_fts USING fts5(plaintext, content='notes', content_rowid='rowid', tokenize='trigram');

-- An external-content table learns of changes only through triggers, and its
-- 'delete' command must be given the text that was indexed.
CREATE TRIGGER notes_ai AFTER INSERT ON notes BEGIN
  INSERT INTO notes_fts(rowid, plaintext) VALUES (new.rowid, new.plaintext);
END;

CREATE TRIGGER notes_ad AFTER DELETE ON notes BEGIN
  INSERT INTO notes_fts(notes_fts, rowid, plaintext) VALUES('delete', old.rowid, old.plaintext);
END;

CREATE TRIGGER notes_au AFTER UPDATE ON notes BEGIN
  INSERT INTO notes_fts(notes_fts, rowid, plaintext) VALUES('delete', old.rowid, old.plaintext);
  INSERT INTO notes_fts(rowid, plaintext) VALUES (new.rowid, new.plaintext);
END;

CREATE TABLE sync_state (
  note_id TEXT PRIMARY KEY,
  server_clock INTEGER,
  dirty INTEGER DEFAULT 1
);
