-- The server's storage figures as last seen; NULL until the first pull.
ALTER TABLE account ADD COLUMN storage_bytes_used INTEGER;
ALTER TABLE account ADD COLUMN storage_bytes_limit INTEGER;
