#!/usr/bin/python3
"""Writes star catalogs in the binary layouts the chart readers read, and the
star tables of a catalogs database, from star lists.

Star lists:
  * a seeded synthetic sky: positions uniform on the sphere (within chosen
    regions), magnitudes from a power law between 6 and 18, colours of a
    plausible main-sequence spread in B, V, R, I and the Sloan bands, a few
    missing bands, small proper motions;
  * the Yale bright-star list that Debian's xplanet package installs as its
    default star map (/usr/share/xplanet/stars/BSC: Dec in degrees, RA in
    hours, V, then the name, BSN, HD and SAO numbers), for the mag7 table.

Files written (all integers little-endian):
  VXLSC3.dat/.idx   23-byte records: RA*1e6 (u32), Dec*1e6 (i32), B V R I SR SG
                    SI *1000 (i16, 0 = missing), flags (u8)
  CMC15.dat/.idx    22-byte records: as VXLSC3 without flags, RA/Dec * 1e7
  APASS.dat/.idx    40-byte records: id (u32), RA*1e6, Dec*1e6, then B V R I SR
                    SG SI *1000 (i16) each followed by an unused i16
  *.idx             10368 entries of 10 bytes: u16 (the area number), first
                    record (u32, zero-based), count (i32); area = zone*144 + bin
                    + 1, zone = trunc((90 - Dec)/2.5), bin = trunc(RA/2.5),
                    both clamped to the grid
  ATLAS2 tree       "<band>/<col><row>.rc2" tiles of 47-byte records: id (u32),
                    name (length byte + 6 chars), RA*1e8 (f64), RA motion (i16,
                    1/360000000 degree a year), Dec*1e8 (f64), Dec motion, SG SR
                    SI SZ B V R I *1000 (i16)
  catalogs.sdb      made from schema/catalogs.sql, tables mag7, deepsky,
                    loneos and userstars

Usage:
  gen_star_catalogs.py fixtures OUTDIR    the small committed test catalogs
"""

import math
import os
import sqlite3
import struct
import sys

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BSC_FILE = "/usr/share/xplanet/stars/BSC"

ZONES, BINS = 72, 144
AREAS = ZONES * BINS


# ------------------------------------------------------------------ star lists

def synthetic_sky(rng, n, ra_range=(0.0, 360.0), dec_range=(-90.0, 90.0)):
    """n stars uniform on the sphere within an RA range (may wrap through 0)
    and a Dec range; returns a dict of numpy arrays (degrees, magnitudes)."""
    lo, hi = ra_range
    span = hi - lo if hi > lo else hi + 360.0 - lo
    ra = (lo + rng.uniform(0.0, span, n)) % 360.0
    s_lo, s_hi = math.sin(math.radians(dec_range[0])), math.sin(math.radians(dec_range[1]))
    dec = np.degrees(np.arcsin(rng.uniform(s_lo, s_hi, n)))
    # N(<m) grows as 10^(0.35 m): inverse transform between 6 and 18.
    k = 0.35 * math.log(10)
    u = rng.uniform(0.0, 1.0, n)
    v = np.log(np.exp(k * 6) + u * (np.exp(k * 18) - np.exp(k * 6))) / k
    bv = np.clip(rng.normal(0.7, 0.35, n), -0.3, 2.0)
    mags = {
        "V": v,
        "B": v + bv,
        "R": v - (0.52 * bv + 0.03),
        "I": v - (1.05 * bv + 0.08),
        "SG": v + 0.60 * bv - 0.12,
        "SR": v - 0.42 * bv + 0.11,
    }
    mags["SI"] = mags["SR"] - (0.32 * bv + 0.09)
    mags["SZ"] = mags["SI"] - (0.20 * bv + 0.05)
    return {"ra": ra, "dec": dec, "mags": mags,
            "pm_ra": rng.integers(-30000, 30001, n), "pm_dec": rng.integers(-30000, 30001, n),
            "flags": rng.integers(0, 256, n), "id": rng.integers(1, 2**32 - 1, n, dtype=np.uint64)}


def concat(*skies):
    out = {}
    for key in ("ra", "dec", "pm_ra", "pm_dec", "flags", "id"):
        out[key] = np.concatenate([s[key] for s in skies])
    out["mags"] = {b: np.concatenate([s["mags"][b] for s in skies]) for b in skies[0]["mags"]}
    return out


def with_edges(sky, rng):
    """Stars on the edges of the grid: the poles, RA 0 and just below 360,
    zone and bin borders."""
    edges = [(0.0, 90.0), (180.0, 90.0), (0.0, -90.0), (359.999999, -90.0), (0.0, 0.0), (359.999999, 12.5),
             (2.5, 87.5), (357.5, -87.5), (0.0, 85.0), (359.999999, -85.0), (1.25, 11.0), (358.75, 14.0),
             (2.5, 2.5), (0.0, -2.5)]
    e = synthetic_sky(rng, len(edges))
    e["ra"] = np.array([p[0] for p in edges])
    e["dec"] = np.array([p[1] for p in edges])
    return concat(sky, e)


def bright_star_list(path=BSC_FILE):
    """(BSN, name, constellation, RA degrees, Dec degrees, V) of each star of
    the Yale list as xplanet installs it."""
    stars = []
    with open(path, encoding="latin-1") as f:
        for line in f:
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            first = line.index('"')
            last = line.index('"', first + 1)
            dec, ra_h, mag = (float(x) for x in line[:first].split())
            label = line[first + 1:last]
            numbers = line[last + 1:].split()
            if not (-90 <= dec <= 90 and 0 <= ra_h < 24 and -2 < mag < 10) or len(label) != 10:
                raise ValueError("unexpected line in %s: %r" % (path, line))
            name = label[:7].strip()
            con = label[7:].strip()
            stars.append((int(numbers[0]), name, con, ra_h * 15.0, dec, mag))
    return stars


# --------------------------------------------------------------- area catalogs

def mag_words(sky, missing_rate, rng):
    """The magnitude words (int16, value*1000) with some set to 0 (missing)."""
    words = {}
    n = len(sky["ra"])
    for band, values in sky["mags"].items():
        w = np.rint(values * 1000).astype(np.int64)
        if missing_rate > 0:
            w[rng.uniform(0, 1, n) < missing_rate] = 0
        words[band] = w
    return words


def area_of(ra_deg, dec_deg):
    zone = min(max(math.trunc((90.0 - dec_deg) / 2.5), 0), ZONES - 1)
    bin_ = min(max(math.trunc(ra_deg / 2.5), 0), BINS - 1)
    return zone * BINS + bin_ + 1


def write_area_catalog(folder, name, scale, sky, rng, missing_rate):
    """Writes name.dat and name.idx; returns the record count."""
    n = len(sky["ra"])
    ra_w = np.rint(sky["ra"] * scale).astype(np.int64)
    dec_w = np.rint(sky["dec"] * scale).astype(np.int64)
    ra_w = np.clip(ra_w, 0, int(360 * scale) - 1)
    words = mag_words(sky, missing_rate, rng)
    # The area of each star as the readers compute it from the stored words.
    areas = np.array([area_of(int(r) / scale, int(d) / scale) for r, d in zip(ra_w, dec_w)])
    order = np.argsort(areas, kind="stable")

    recs = bytearray()
    for i in order:
        b, v, r, ii = (int(words[k][i]) for k in ("B", "V", "R", "I"))
        sr, sg, si = (int(words[k][i]) for k in ("SR", "SG", "SI"))
        if name == "VXLSC3":
            recs += struct.pack("<Ii7hB", int(ra_w[i]), int(dec_w[i]), b, v, r, ii, sr, sg, si, int(sky["flags"][i]))
        elif name == "CMC15":
            recs += struct.pack("<Ii7h", int(ra_w[i]), int(dec_w[i]), b, v, r, ii, sr, sg, si)
        else:  # APASS: each magnitude followed by a word the readers skip
            junk = rng.integers(-32768, 32768, 7)
            mags = [b, v, r, ii, sr, sg, si]
            fields = [x for pair in zip(mags, (int(j) for j in junk)) for x in pair]
            recs += struct.pack("<IIi14h", int(sky["id"][i]) & 0xFFFFFFFF, int(ra_w[i]), int(dec_w[i]), *fields)

    counts = np.bincount(areas, minlength=AREAS + 1)
    idx = bytearray()
    first = 0
    for a in range(1, AREAS + 1):
        idx += struct.pack("<HIi", a & 0xFFFF, first, int(counts[a]))
        first += int(counts[a])
    size = {"VXLSC3": 23, "CMC15": 22, "APASS": 40}[name]
    assert len(recs) == n * size and len(idx) == AREAS * 10
    with open(os.path.join(folder, name + ".dat"), "wb") as f:
        f.write(recs)
    with open(os.path.join(folder, name + ".idx"), "wb") as f:
        f.write(idx)
    return n


# ---------------------------------------------------------------------- ATLAS2

def tile_path(col, row):
    return "%03d/%03d%s%02d.rc2" % (col // 15 * 15, col, "-" if row < 0 else "+", abs(row))


def write_atlas2_tree(folder, sky, rng):
    """Writes the tiles that hold stars; returns (tiles, records)."""
    words = mag_words(sky, 0.0, rng)
    tiles = {}
    for i in range(len(sky["ra"])):
        ra, dec = float(sky["ra"][i]), float(sky["dec"][i])
        col = min(int(math.floor(ra)), 359)
        row = min(max(int(math.floor(dec)), -90), 89)
        name = ("S%05d" % (i % 100000)).encode("ascii")
        rec = struct.pack("<IB6sdhdh8h", int(sky["id"][i]) & 0xFFFFFFFF, len(name), name,
                          ra * 1e8, int(sky["pm_ra"][i]), dec * 1e8, int(sky["pm_dec"][i]),
                          *(int(words[k][i]) for k in ("SG", "SR", "SI", "SZ", "B", "V", "R", "I")))
        assert len(rec) == 47
        tiles.setdefault(tile_path(col, row), bytearray()).extend(rec)
    for rel, data in tiles.items():
        path = os.path.join(folder, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    return len(tiles), len(sky["ra"])


# -------------------------------------------------------------- catalogs.sdb

def write_catalogs_db(path, bright, photometric, user, deep):
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    with open(os.path.join(ROOT, "schema", "catalogs.sql")) as f:
        db.executescript(f.read())
    db.executemany("INSERT INTO mag7 (PPM, Name, Con, RA, DC, Mag) VALUES (?,?,?,?,?,?)", bright)
    cols = "MagB, MagV, MagR, MagI, MagSG, MagSR, MagSI, MagSZ, Name, GSC, RA, DC, LandoltStd"
    db.executemany("INSERT INTO loneos (%s) VALUES (%s)" % (cols, ",".join("?" * 13)), photometric)
    db.executemany("INSERT INTO userstars (%s, SloanStd) VALUES (%s)" % (cols, ",".join("?" * 14)), user)
    db.executemany("INSERT INTO deepsky (Name, NGC, Messier, Type, Subtype, Con, RA, DC, Mag, MajAxis, MinAxis, "
                   "PosAng) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)", deep)
    db.commit()
    db.execute("VACUUM")
    db.close()


def photometric_rows(sky, rng, user):
    rows = []
    for i in range(len(sky["ra"])):
        m = [round(float(sky["mags"][b][i]), 3) for b in ("B", "V", "R", "I", "SG", "SR", "SI", "SZ")]
        if rng.uniform() < 0.1:
            m[7] = 99.9  # no z' value
        landolt = int(rng.uniform() < 0.2)
        row = m + ["%s %d" % ("US" if user else "LON", i), "GSC %04d-%04d" % (i % 9000, i),
                   round(float(sky["ra"][i]), 7), round(float(sky["dec"][i]), 7), landolt]
        if user:
            row.append(int(rng.uniform() < 0.2))
        rows.append(row)
    return rows


def deep_sky_rows(sky, rng):
    kinds = [("GX", "Sb"), ("GX", "E2"), ("OC", "II2m"), ("GC", "V"), ("PN", "3b"), ("NB", "E")]
    rows = []
    for i in range(len(sky["ra"])):
        kind, sub = kinds[i % len(kinds)]
        messier = "M%d" % (i + 1) if i < 110 else ""
        rows.append(("Obj %d" % i, "NGC %d" % (i + 1), messier, kind, sub, "Ori",
                     round(float(sky["ra"][i]), 6), round(float(sky["dec"][i]), 6),
                     round(float(sky["mags"]["V"][i]) - 3, 1), round(float(rng.uniform(0.5, 30)), 2),
                     round(float(rng.uniform(0.2, 10)), 2), int(rng.integers(0, 180))))
    return rows


# ------------------------------------------------------------------- commands

def fixtures(out):
    """The committed test catalogs: dense at both caps and across RA 0 h, a
    sparse rest of the sky, the grid's edges."""
    rng = np.random.default_rng(31)
    sky = concat(synthetic_sky(rng, 1600, dec_range=(85.0, 90.0)),
                 synthetic_sky(rng, 1600, dec_range=(-90.0, -85.0)),
                 synthetic_sky(rng, 2000, ra_range=(357.0, 3.0), dec_range=(-85.0, 85.0)),
                 synthetic_sky(rng, 1000))
    sky = with_edges(sky, rng)
    area = os.path.join(out, "area")
    os.makedirs(area, exist_ok=True)
    for name, scale, missing in (("VXLSC3", 1e6, 0.05), ("CMC15", 1e7, 0.0), ("APASS", 1e6, 0.05)):
        n = write_area_catalog(area, name, scale, sky, rng, missing)
        print("%s: %d records" % (name, n))

    # ATLAS2: a few columns across RA 0 h near both poles and the equator.
    tiles = concat(synthetic_sky(rng, 700, ra_range=(358.0, 3.0), dec_range=(85.0, 90.0)),
                   synthetic_sky(rng, 700, ra_range=(358.0, 3.0), dec_range=(-90.0, -85.0)),
                   synthetic_sky(rng, 600, ra_range=(358.0, 3.0), dec_range=(-3.0, 3.0)))
    atlas = os.path.join(out, "atlas2")
    n_tiles, n_recs = write_atlas2_tree(atlas, tiles, rng)
    print("ATLAS2: %d tiles, %d records" % (n_tiles, n_recs))

    bright = [(bsn, name, con, round(ra, 6), round(dec, 6), mag) for bsn, name, con, ra, dec, mag in
              bright_star_list()]
    phot = concat(synthetic_sky(rng, 500, dec_range=(84.0, 90.0)),
                  synthetic_sky(rng, 500, dec_range=(-90.0, -84.0)),
                  synthetic_sky(rng, 600, ra_range=(356.0, 4.0), dec_range=(-84.0, 84.0)))
    deep = synthetic_sky(rng, 400, ra_range=(350.0, 10.0), dec_range=(-89.0, 89.0))
    write_catalogs_db(os.path.join(out, "catalogs.sdb"), bright, photometric_rows(phot, rng, False),
                      photometric_rows(phot, rng, True), deep_sky_rows(deep, rng))
    print("catalogs.sdb: %d bright stars" % len(bright))


def main(argv):
    if len(argv) == 3 and argv[1] == "fixtures":
        fixtures(argv[2])
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
