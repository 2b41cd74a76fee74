-- NULL: active; otherwise the time the project was archived (epoch ms).
ALTER TABLE projects ADD COLUMN archived_at INTEGER;
