-- Equipment and band lookups, and the list of star catalogs the main window
-- offers as the default catalog (in "SortOrder").
-- Cameras and telescopes are keyed by all their columns, so importing the
-- same list again replaces its rows while distinct settings of one camera or
-- telescope stay separate rows.

PRAGMA user_version = 12;

BEGIN;

CREATE TABLE "telescopes" (
  "Telescope" TEXT,
  "FocLen"    REAL
);
CREATE UNIQUE INDEX "TELU" ON "telescopes" ("Telescope", "FocLen");

CREATE TABLE "cameras" (
  "Camera"  TEXT,
  "Temp"    INTEGER,
  "Binning" INTEGER
);
CREATE UNIQUE INDEX "CAMCamera" ON "cameras" ("Camera", "Temp", "Binning");

CREATE TABLE "ciband_lookup" (
  "Flag"      TEXT,
  "Descrip"   TEXT,
  "SortOrder" INTEGER
);
CREATE INDEX "CISortOrder" ON "ciband_lookup" ("SortOrder");

CREATE TABLE "filter_lookup" (
  "Flag"      TEXT,
  "Descrip"   TEXT,
  "SortOrder" INTEGER
);
CREATE INDEX "FILSortOrder" ON "filter_lookup" ("SortOrder");

CREATE TABLE "flunits_Lookup" (
  "Units"   TEXT,
  "Descrip" TEXT
);
CREATE INDEX "FLUnits" ON "flunits_Lookup" ("Units");

CREATE TABLE "magband_lookup" (
  "Flag"      TEXT,
  "Descrip"   TEXT,
  "SortOrder" INTEGER
);
CREATE INDEX "MBSortOrder" ON "magband_lookup" ("SortOrder");

CREATE TABLE "starcatalogs" (
  "Catalog"   TEXT NOT NULL,
  "SortOrder" INTEGER
);
CREATE UNIQUE INDEX "SCCatalog" ON "starcatalogs" ("Catalog");

INSERT INTO "starcatalogs" ("Catalog", "SortOrder") VALUES
  ('ATLAS2', 1),
  ('APASS', 2),
  ('CMC15', 3),
  ('GAIA', 4),
  ('LONEOS', 5),
  ('VXLSC3', 6),
  ('UCAC4', 7),
  ('USERSTARS', 8);

COMMIT;
