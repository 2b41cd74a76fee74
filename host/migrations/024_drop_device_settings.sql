-- Device settings live in a device-wide file shared by all accounts.
DROP TABLE IF EXISTS device_settings;
