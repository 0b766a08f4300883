-- Asteroid families: one row per family in "astfamilies" and its members in
-- "familymembers", linked by the family's name in "Family".

PRAGMA user_version = 12;

BEGIN;

CREATE TABLE "astfamilies" (
  "Family" TEXT NOT NULL
);
CREATE UNIQUE INDEX "AFName" ON "astfamilies" ("Family");

CREATE TABLE "familymembers" (
  "Family" TEXT NOT NULL,
  "Number" INTEGER,
  "Name"   TEXT
);
CREATE INDEX "FMName" ON "familymembers" ("Family", "Name");

COMMIT;
