CREATE TABLE device_settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
