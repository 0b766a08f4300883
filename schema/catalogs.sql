-- Star and object catalogs read by the chart builder (bright stars, deep-sky
-- objects, LONEOS photometric stars, the user's own stars) and the lists
-- shown by the catalogs module (discoveries, Henden field centres, WDS
-- double stars). RA and DC in degrees; the chart readers select by RA and
-- DC and order by RA.

PRAGMA user_version = 12;

BEGIN;

CREATE TABLE "mag7" (
  "PPM"  INTEGER,
  "Name" TEXT,
  "Con"  TEXT,
  "RA"   REAL,
  "DC"   REAL,
  "Mag"  REAL
);
CREATE INDEX "Mag7RA" ON "mag7" ("RA");

CREATE TABLE "deepsky" (
  "Name"    TEXT,
  "NGC"     TEXT,
  "Messier" TEXT,
  "Type"    TEXT,
  "Subtype" TEXT,
  "Con"     TEXT,
  "RA"      REAL,
  "DC"      REAL,
  "Mag"     REAL,
  "MajAxis" REAL,
  "MinAxis" REAL,
  "PosAng"  INTEGER
);
CREATE INDEX "DeepSkyRA" ON "deepsky" ("RA");

CREATE TABLE "loneos" (
  "MagB"       REAL,
  "MagV"       REAL,
  "MagR"       REAL,
  "MagI"       REAL,
  "MagSG"      REAL,
  "MagSR"      REAL,
  "MagSI"      REAL,
  "MagSZ"      REAL,
  "Name"       TEXT,
  "GSC"        TEXT,
  "RA"         REAL,
  "DC"         REAL,
  "LandoltStd" INTEGER
);
CREATE INDEX "LONEOSRA" ON "loneos" ("RA");

CREATE TABLE "userstars" (
  "MagB"       REAL,
  "MagV"       REAL,
  "MagR"       REAL,
  "MagI"       REAL,
  "MagSG"      REAL,
  "MagSR"      REAL,
  "MagSI"      REAL,
  "MagSZ"      REAL,
  "Name"       TEXT,
  "GSC"        TEXT,
  "RA"         REAL,
  "DC"         REAL,
  "LandoltStd" INTEGER,
  "SloanStd"   INTEGER
);
CREATE INDEX "UserStarsRA" ON "userstars" ("RA");

CREATE TABLE "discover" (
  "Number" INTEGER,
  "Name"   TEXT
);
CREATE INDEX "DISCNumber" ON "discover" ("Number");

CREATE TABLE "hendencenters" (
  "Name" TEXT,
  "RA"   REAL,
  "DC"   REAL
);
CREATE INDEX "HCRA" ON "hendencenters" ("RA");

CREATE TABLE "wds" (
  "Name" TEXT,
  "RA"   REAL,
  "DC"   REAL
);
CREATE INDEX "WDSRA" ON "wds" ("RA");

COMMIT;
