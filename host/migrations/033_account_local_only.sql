-- 1: a local notebook, an identity made on this device with no server account.
ALTER TABLE account ADD COLUMN local_only INTEGER NOT NULL DEFAULT 0;
