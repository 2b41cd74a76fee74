-- The durable, resumable reconcile pass: planned once, then drained, so a pass
-- cut short by a crash or a close goes on at the next start.

-- A single row; its presence means a pass is pending or under way.
CREATE TABLE IF NOT EXISTS reconcile_run (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  force INTEGER NOT NULL DEFAULT 0,
  planned INTEGER NOT NULL DEFAULT 0,
  total INTEGER NOT NULL DEFAULT 0,
  attempts INTEGER NOT NULL DEFAULT 0
);

-- Work items ('note', 'project_load', 'project_purge'), each deleted when done.
CREATE TABLE IF NOT EXISTS reconcile_queue (
  kind TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  force INTEGER NOT NULL DEFAULT 0,
  was_dirty INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (kind, entity_id)
);

-- The notes the server's manifest listed when the pass was planned, so a
-- resumed pass never fetches the manifest again.
CREATE TABLE IF NOT EXISTS reconcile_manifest_notes (
  note_id TEXT PRIMARY KEY
);
