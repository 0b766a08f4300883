-- Double stars: one row per reference star in "doubleshead" and its
-- measured pairs in "doublesobs". Both tables are ordered by "RefName".
-- An observation is identified by its reference star and its Julian date:
-- importing the same observation again replaces it.

PRAGMA user_version = 12;

BEGIN;

CREATE TABLE "doubleshead" (
  "RefName" TEXT NOT NULL
);
CREATE INDEX "DblHeadRefName" ON "doubleshead" ("RefName");

CREATE TABLE "doublesobs" (
  "RefName"       TEXT NOT NULL,
  "Use"           INTEGER,
  "JD"            REAL NOT NULL,
  "UTStr"         TEXT,
  "Epoch"         REAL,
  "AirMass"       REAL,
  "MagBand"       TEXT,
  "Dist"          REAL,
  "PA"            REAL,
  "RefRA"         REAL,
  "RefRAStr"      TEXT,
  "RefDC"         REAL,
  "RefDCStr"      TEXT,
  "RefMag"        REAL,
  "RefInstMag"    REAL,
  "TargetRA"      REAL,
  "TargetRAStr"   TEXT,
  "TargetDC"      REAL,
  "TargetDCStr"   TEXT,
  "TargetMag"     REAL,
  "TargetInstMag" REAL
);
CREATE UNIQUE INDEX "DblObsRefName" ON "doublesobs" ("RefName", "JD");

COMMIT;
