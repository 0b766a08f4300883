-- Saved searches. The database is opened and listed on the Review page; it
-- starts without tables.

PRAGMA user_version = 12;
