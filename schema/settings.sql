-- Settings: named observer profiles, the profile used last and the
-- photometric transform sets. "Settings" holds the INI text as bytes.
-- Names are not unique: a profile import that empties the tables first
-- appends every file it reads, even two of the same name.

PRAGMA user_version = 12;

BEGIN;

CREATE TABLE "profiles" (
  "ProfileName" TEXT,
  "Settings"    BLOB
);
CREATE INDEX "Profile" ON "profiles" ("ProfileName");

CREATE TABLE "lastprofile" (
  "ProfileName" TEXT,
  "Settings"    BLOB
);
CREATE INDEX "MRProfile" ON "lastprofile" ("ProfileName");

CREATE TABLE "transforms" (
  "Name"     TEXT,
  "Settings" BLOB
);
CREATE INDEX "TransformName" ON "transforms" ("Name");

COMMIT;
