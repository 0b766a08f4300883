#!/usr/bin/python3
"""Writes a planetary position file in the "PJ2000.DAT" record format.

Each record is 104 bytes, little-endian: the Julian date as a double, then
for Mercury, Venus, the Earth-Moon barycentre, Mars, Jupiter, Saturn, Uranus
and Neptune the heliocentric rectangular coordinates X, Y, Z referred to the
mean equator and equinox of J2000, as 32-bit integers in units of 1e-7 AU
(rounded to the nearest unit). Records follow each other every quarter day on
exact quarter-day dates (....0, .25, .5, .75); there is no header.

Positions come from ERFA's plan94 (python3-erfa), whose results are already
heliocentric and referred to the J2000 mean equator and equinox (body 3 is
the Earth-Moon barycentre); the dates are taken as TDB.

Usage:
  gen_pj2000.py START END OUTPUT [--partial-bytes N]

START and END are Julian dates or calendar dates YYYY-MM-DD (0h); START is
moved back and END forward onto the quarter-day grid, both included. With
--partial-bytes a further N bytes of the next record are written, to make a
file that ends in the middle of a record (for tests).

The installation's file covers 1900-01-01 to 2100-12-31:
  gen_pj2000.py 1900-01-01 2100-12-31 <Common folder>/PJ2000.DAT
"""
import argparse
import math
import os
import struct
import sys
import warnings

import erfa
import numpy as np

RECORD = struct.Struct("<d24i")
assert RECORD.size == 104
UNITS_PER_AU = 1e7
CHUNK = 20000  # records computed at once


def parse_date(text):
    if "-" in text[1:]:
        y, m, d = (int(p) for p in text.split("-"))
        jd1, jd2 = erfa.cal2jd(y, m, d)
        return float(jd1 + jd2)
    return float(text)


def records(first_q, last_q):
    """Yields packed records for quarter-day indices first_q..last_q (jd = q / 4)."""
    for start in range(first_q, last_q + 1, CHUNK):
        q = np.arange(start, min(start + CHUNK, last_q + 1), dtype=np.int64)
        jd = q / 4.0
        # Split the date so that the fraction is exact: integer day + fraction.
        d1 = np.floor(jd)
        d2 = jd - d1
        coords = np.empty((len(q), 8, 3), dtype=np.int64)
        with warnings.catch_warnings():
            # plan94 warns about reduced accuracy far from 2000; the positions
            # are still what it gives.
            warnings.simplefilter("ignore")
            for body in range(1, 9):
                pv = erfa.plan94(d1, d2, body)
                coords[:, body - 1, :] = np.rint(pv["p"] * UNITS_PER_AU).astype(np.int64)
        if np.abs(coords).max() >= 2**31:
            raise SystemExit("coordinate outside the 32-bit range")
        for i in range(len(q)):
            yield RECORD.pack(float(jd[i]), *coords[i].reshape(-1).tolist())


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("start")
    ap.add_argument("end")
    ap.add_argument("output")
    ap.add_argument("--partial-bytes", type=int, default=0)
    args = ap.parse_args(argv)

    first_q = math.floor(parse_date(args.start) * 4 + 1e-9)
    last_q = math.ceil(parse_date(args.end) * 4 - 1e-9)
    if last_q < first_q:
        raise SystemExit("END lies before START")
    if not 0 <= args.partial_bytes < RECORD.size:
        raise SystemExit("--partial-bytes must lie between 0 and 103")

    tmp = args.output + ".tmp"
    os.makedirs(os.path.dirname(os.path.abspath(args.output)), exist_ok=True)
    count = 0
    with open(tmp, "wb") as f:
        for rec in records(first_q, last_q):
            f.write(rec)
            count += 1
        if args.partial_bytes:
            f.write(next(records(last_q + 1, last_q + 1))[: args.partial_bytes])
    os.replace(tmp, args.output)
    print(f"{args.output}: {count} records, JD {first_q / 4} to {last_q / 4}")


if __name__ == "__main__":
    main(sys.argv[1:])
