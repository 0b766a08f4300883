-- AAVSO photometry reports: the report header, its comparison stars, its
-- observations and their comparison-star measurements, the lookup lists of
-- the report form, and the extended-format (XOP) headers and observations.
--
-- The header, comparison-star and observation tables are keyed by their
-- unique indexes, so "INSERT OR REPLACE" replaces a row imported before:
-- importing a report again replaces its header instead of adding a second.

PRAGMA user_version = 12;

BEGIN;

CREATE TABLE "aavso_header" (
  "ID"              INTEGER NOT NULL,
  "VarStarName"     TEXT,
  "VarStarRA"       REAL,
  "VarStarRAStr"    TEXT,
  "VarStarDC"       REAL,
  "VarStarDCStr"    TEXT,
  "VarStarCIMag"    REAL,
  "ObsCode"         TEXT,
  "FirstObsDate"    REAL,
  "FirstObsDateStr" TEXT,
  "DeltaComp"       REAL,
  "Filter"          TEXT,
  "MagBand"         TEXT,
  "CIBand"          TEXT,
  "Catalog"         TEXT,
  "Group"           INTEGER,
  "Chart"           TEXT,
  "Transformed"     INTEGER,
  "Telescope"       TEXT,
  "FocalLen"        REAL,
  "Camera"          TEXT,
  "Temp"            INTEGER,
  "Exposure"        INTEGER,
  "CName"           TEXT,
  "CMag"            TEXT,
  "CheckName"       TEXT,
  "CheckRA"         REAL,
  "CheckRAStr"      TEXT,
  "CheckDC"         REAL,
  "CheckDCStr"      TEXT,
  "CheckBMag"       REAL,
  "CheckVMag"       REAL,
  "CheckRMag"       REAL,
  "CheckIMag"       REAL,
  "CheckSGMag"      REAL,
  "CheckSRMag"      REAL,
  "CheckSIMag"      REAL,
  "CheckSZMag"      REAL,
  "CheckCIMag"      REAL,
  "MPCProfile"      TEXT,
  "Notes"           TEXT
);
CREATE UNIQUE INDEX "HeaderID" ON "aavso_header" ("ID");

CREATE TABLE "aavso_headercomps" (
  "ID"      INTEGER NOT NULL,
  "Use"     INTEGER,
  "Number"  INTEGER NOT NULL,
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
CREATE UNIQUE INDEX "AAHCHeaderID" ON "aavso_headercomps" ("ID", "Number");

CREATE TABLE "aavso_obs" (
  "ID"           INTEGER NOT NULL,
  "ObsID"        INTEGER NOT NULL,
  "UseObs"       INTEGER,
  "DateTime"     REAL,
  "AirMass"      REAL,
  "ObjMag"       REAL,
  "ObjMagErr"    REAL,
  "ObjInstMag"   REAL,
  "ObjSNR"       INTEGER,
  "CheckMag"     REAL,
  "CheckMagErr"  REAL,
  "CheckInstMag" REAL,
  "CheckSNR"     INTEGER
);
CREATE UNIQUE INDEX "ObsHeaderID" ON "aavso_obs" ("ID", "ObsID");

CREATE TABLE "aavso_obscomps" (
  "ID"      INTEGER NOT NULL,
  "ObsID"   INTEGER NOT NULL,
  "Use"     INTEGER,
  "Number"  INTEGER NOT NULL,
  "Mag"     REAL,
  "InstMag" REAL,
  "SNR"     INTEGER
);
CREATE UNIQUE INDEX "AAOCHeaderID" ON "aavso_obscomps" ("ID", "ObsID", "Number");

-- Lookup lists of the report form: binning, date types, filters.
CREATE TABLE "aavso_bin_lookup" (
  "Bin"     TEXT,
  "Descrip" TEXT
);
CREATE INDEX "BinLU" ON "aavso_bin_lookup" ("Bin");

CREATE TABLE "aavso_datetype_lookup" (
  "Flag"    TEXT,
  "Descrip" TEXT
);
CREATE INDEX "XOPLUFlag" ON "aavso_datetype_lookup" ("Flag");

CREATE TABLE "aavso_filter_lookup" (
  "Filter"  TEXT,
  "Descrip" TEXT
);
CREATE INDEX "AAVSOFilterLU" ON "aavso_filter_lookup" ("Filter");

-- Extended-format reports: headers and their observations by "HeaderID".
CREATE TABLE "aavso_xop_header" (
  "HeaderID" INTEGER NOT NULL
);
CREATE INDEX "XOPHeaderID" ON "aavso_xop_header" ("HeaderID");

CREATE TABLE "aavso_xop_obs" (
  "HeaderID" INTEGER NOT NULL,
  "ObsID"    INTEGER
);
CREATE INDEX "XOPHeaderIDObs" ON "aavso_xop_obs" ("HeaderID", "ObsID");

COMMIT;
