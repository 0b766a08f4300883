-- Astrometry: report headers (who observed, where, with what), the
-- observations filed under a header, and the submissions made from them.

PRAGMA user_version = 12;

BEGIN;

CREATE TABLE "headers" (
  "HeaderID"    INTEGER NOT NULL,
  "Name"        TEXT,
  "UseADES"     INTEGER,
  "ADESFormat"  INTEGER,
  "ReportType"  INTEGER,
  "MPCCode"     TEXT,
  "Observatory" TEXT,
  "Submitter"   TEXT,
  "Observers"   TEXT,
  "Measurers"   TEXT,
  "TelAperture" REAL,
  "TelDesign"   TEXT,
  "FRatio"      REAL,
  "TelDetector" TEXT,
  "PhotoCat"    TEXT,
  "AstCat"      TEXT,
  "MagBand"     TEXT,
  "Comments"    TEXT,
  "MPCEmail"    TEXT,
  "UserEmail"   TEXT
);
CREATE UNIQUE INDEX "HeaderID" ON "headers" ("HeaderID");
CREATE INDEX "HeaderName" ON "headers" ("Name");

CREATE TABLE "observations" (
  "HeaderID"      INTEGER NOT NULL,
  "ObsID"         INTEGER NOT NULL,
  "SubmitID"      INTEGER,
  "AstNumber"     INTEGER,
  "AstName"       TEXT,
  "AstDesig"      TEXT,
  "ObsDate"       REAL,
  "XPos"          REAL,
  "YPos"          REAL,
  "MeasuredFL"    INTEGER,
  "ImageCenterRA" REAL,
  "ImageCenterDC" REAL,
  "ComputedRA"    REAL,
  "ComputedDC"    REAL,
  "MeasuredRA"    REAL,
  "MeasuredDC"    REAL,
  "RMSRA"         REAL,
  "RMSDC"         REAL,
  "MCRA"          REAL,
  "MCDC"          REAL,
  "AstCat"        TEXT,
  "PhotoCat"      TEXT,
  "Mag"           REAL,
  "IMag"          REAL,
  "MagBand"       TEXT,
  "logSNR"        REAL,
  "NumStars"      INTEGER,
  "MPCNotes"      TEXT,
  "Comments"      TEXT,
  "AMTable"       TEXT,
  "Image"         TEXT
);
CREATE INDEX "ObsHeaderID" ON "observations" ("HeaderID", "ObsID");
CREATE UNIQUE INDEX "ObsID" ON "observations" ("ObsID");

-- Index names are unique within a database, so the submissions' header
-- index cannot share the observations' name; it has the same columns.
CREATE TABLE "submissions" (
  "HeaderID" INTEGER NOT NULL,
  "ObsID"    INTEGER,
  "SubmitID" INTEGER
);
CREATE INDEX "SubHeaderID" ON "submissions" ("HeaderID", "ObsID");

COMMIT;
