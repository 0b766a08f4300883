-- Minor-planet orbits: one row per object with its osculating elements.
-- "Number" is 0 for an object without a number; "Desig" holds the
-- provisional designation. Angles in degrees, "SMAxis" in AU, "OscDate"
-- (epoch of osculation) and "PerTime" (time of perihelion) as Julian dates.

PRAGMA user_version = 12;

BEGIN;

CREATE TABLE "mpcorb" (
  "Number"   INTEGER,
  "Name"     TEXT,
  "Desig"    TEXT,
  "H"        REAL,
  "G"        REAL,
  "MeanAnom" REAL,
  "ArgPer"   REAL,
  "AscNode"  REAL,
  "OrbInc"   REAL,
  "OrbEc"    REAL,
  "SMAxis"   REAL,
  "OscDate"  REAL,
  "PerTime"  REAL
);
CREATE INDEX "MPCName" ON "mpcorb" ("Name");
-- Lookups by number or designation (session import) stay fast on a full
-- orbit file.
CREATE INDEX "MPCNumber" ON "mpcorb" ("Number");
CREATE INDEX "MPCDesig" ON "mpcorb" ("Desig");

COMMIT;
