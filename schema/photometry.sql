-- Photometry sessions: one row per session in "phsess", its comparison stars
-- in "phsesscomps", its observations in "phobs" and the comparison-star
-- measurements of each observation in "phobscomps".
-- The same layout serves "photometry.sdb", the work database
-- "tmpphotometry.sdb" and the per-group databases copied from either.
--
-- The unique indexes are the row keys: "INSERT OR REPLACE" with a key that
-- already exists replaces that row instead of adding a second one.

PRAGMA user_version = 12;

BEGIN;

CREATE TABLE "phsess" (
  "ID"            INTEGER NOT NULL,
  "SessName"      TEXT,
  "SessDate"      REAL,
  "SessDateStr"   TEXT,
  "Catalog"       TEXT,
  "Filter"        TEXT,
  "MagBand"       TEXT,
  "CIBand"        TEXT,
  "ObjCI"         REAL,
  "DeltaComp"     REAL,
  "EstMag"        REAL,
  "DeltaMagMinus" REAL,
  "DeltaMagPlus"  REAL,
  "G"             REAL,
  "G1"            REAL,
  "G2"            REAL,
  "Phase"         REAL,
  "PABL"          REAL,
  "PABB"          REAL,
  "EarthDist"     REAL,
  "SunDist"       REAL,
  "RA"            TEXT,
  "DC"            TEXT,
  "Telescope"     TEXT,
  "FocalLen"      REAL,
  "Camera"        TEXT,
  "Temp"          INTEGER,
  "Exposure"      INTEGER,
  "MPCProfile"    TEXT,
  "Notes"         TEXT,
  -- Read back when a previous session is reloaded for editing.
  "Number"        INTEGER,
  "Name"          TEXT,
  "SessionDate"   REAL
);
CREATE UNIQUE INDEX "phsessID" ON "phsess" ("ID");

CREATE TABLE "phsesscomps" (
  "ID"      INTEGER NOT NULL,
  "Number"  INTEGER NOT NULL,
  "Use"     INTEGER,
  "Name"    TEXT,
  "RA"      REAL,
  "DC"      REAL,
  "Mag"     REAL,
  "CI"      REAL,
  "Show"    INTEGER,
  "IsSolar" INTEGER,
  "IsComp1" INTEGER,
  "BMag"    REAL,
  "VMag"    REAL,
  "RMag"    REAL,
  "IMag"    REAL,
  "SGMag"   REAL,
  "SRMag"   REAL,
  "SIMag"   REAL,
  "SZMag"   REAL,
  "BVMag"   REAL,
  "VRMag"   REAL,
  "VIMag"   REAL,
  "SGRMag"  REAL,
  "SRIMag"  REAL,
  "SIZMag"  REAL,
  "Flag"    INTEGER,
  "Image1X" REAL,
  "Image1Y" REAL
);
CREATE UNIQUE INDEX "phsesscompsID" ON "phsesscomps" ("ID", "Number");

CREATE TABLE "phobs" (
  "ID"         INTEGER NOT NULL,
  "ObsID"      INTEGER NOT NULL,
  "UseObs"     INTEGER,
  "DateTime"   REAL,
  "AirMass"    REAL,
  "ObjMag"     REAL,
  "ObjInstMag" REAL,
  "ObjSNR"     REAL
);
CREATE UNIQUE INDEX "phobsID" ON "phobs" ("ID", "ObsID");

CREATE TABLE "phobscomps" (
  "ID"      INTEGER NOT NULL,
  "ObsID"   INTEGER NOT NULL,
  "Number"  INTEGER NOT NULL,
  "Use"     INTEGER,
  "Mag"     REAL,
  "InstMag" REAL,
  "SNR"     REAL
);
CREATE UNIQUE INDEX "phobscompsID" ON "phobscomps" ("ID", "ObsID", "Number");

COMMIT;
