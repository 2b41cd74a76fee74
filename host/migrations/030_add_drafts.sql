-- Drafts never leave the device.
CREATE TABLE IF NOT EXISTS drafts (
  target TEXT PRIMARY KEY,
  payload BLOB NOT NULL
);
