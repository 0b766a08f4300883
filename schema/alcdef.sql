-- Lightcurve archive: metadata of archived lightcurves and the three import
-- staging tables (metadata, comparison stars, lightcurve points). This
-- program only opens these tables and shows them on the Review page; each
-- holds the identifier its index orders by.

PRAGMA user_version = 12;

BEGIN;

CREATE TABLE "metadata" ("ID" INTEGER);
CREATE INDEX "MDID" ON "metadata" ("ID");

CREATE TABLE "mdimport" ("ID" INTEGER);
CREATE INDEX "MDIID" ON "mdimport" ("ID");

CREATE TABLE "compstarimport" ("ID" INTEGER);
CREATE INDEX "CSID" ON "compstarimport" ("ID");

CREATE TABLE "lcimport" ("ID" INTEGER);
CREATE INDEX "LCID" ON "lcimport" ("ID");

COMMIT;
