#!/usr/bin/python3
"""Writes tests/fixtures/chart_bodies/reference.txt: geocentric geometric
places (J2000 equator and equinox, no light time, aberration or nutation) of
the Sun, the Moon and the planets Mercury to Neptune at a few chart times,
from ERFA (Debian's python3-erfa), for the tests that put the bodies on a
chart. The instant is taken as TT, as the solar-system theories take it.

References:
  - Sun: the negated heliocentric Earth of ERFA epv00.
  - Moon: ERFA moon98 (geocentric).
  - Planets: ERFA plan94 (heliocentric) minus the heliocentric Earth of
    epv00; r is the heliocentric and delta the geocentric distance (AU), by
    which a heliocentric error is magnified as seen from the Earth.

Line format: name year month day hour minute ra dec r delta  (degrees, AU;
r and delta are 0 for the Sun and the Moon).

Usage: tools/gen_chart_bodies_reference.py [output]
"""
import math
import os
import sys

import erfa
import numpy as np

INSTANTS = [
    (2024, 3, 20, 12, 0),
    (2026, 7, 1, 0, 0),
    (2031, 11, 15, 6, 30),
    (2040, 2, 29, 21, 45),
]
# The planets and their numbers in plan94 (3 is the Earth-Moon barycentre).
PLANETS = [("Mercury", 1), ("Venus", 2), ("Mars", 4), ("Jupiter", 5), ("Saturn", 6), ("Uranus", 7), ("Neptune", 8)]


def radec(v):
    v = np.asarray(v, dtype=float)
    r = float(np.linalg.norm(v))
    ra = math.degrees(math.atan2(v[1], v[0]) % (2 * math.pi))
    dec = math.degrees(math.asin(v[2] / r))
    return ra, dec, r


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(__file__), "..", "tests", "fixtures", "chart_bodies", "reference.txt")
    lines = ["# name year month day hour minute ra dec r delta (geocentric, geometric, J2000; ERFA)"]
    for (y, mo, d, h, mi) in INSTANTS:
        jd1, jd2 = erfa.cal2jd(y, mo, d)
        jd = jd1 + jd2 + (h * 60 + mi) / 1440.0
        pvh, _ = erfa.epv00(jd, 0.0)
        earth = np.array(pvh[0])
        stamp = "%d %d %d %d %d" % (y, mo, d, h, mi)
        ra, dec, _ = radec(-earth)
        lines.append("Sun %s %.9f %.9f 0 0" % (stamp, ra, dec))
        ra, dec, _ = radec(np.array(erfa.moon98(jd, 0.0)[0]))
        lines.append("Moon %s %.9f %.9f 0 0" % (stamp, ra, dec))
        for name, n in PLANETS:
            helio = np.array(erfa.plan94(jd, 0.0, n)[0])
            ra, dec, delta = radec(helio - earth)
            lines.append("%s %s %.9f %.9f %.6f %.6f" % (name, stamp, ra, dec, float(np.linalg.norm(helio)), delta))
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
