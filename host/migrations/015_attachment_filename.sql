ALTER TABLE attachments ADD COLUMN filename TEXT;
