#!/usr/bin/python3
"""Expected session values of the photometry import (tests/app/
test_photometry_import.cpp, ComputedValuesAgreeWithAnIndependentTwoBodyComputation).

The importer takes a session's values from the position 0.25 days after the
session time, and its magnitude changes against the positions at the session
time and 0.5 days after it. For those three times of each Eros session of
the fixtures this script computes, from the Eros row the test sandbox puts
into "mpcorb" (tests/app/test_photometry_import_support.h):
  - the asteroid's heliocentric place by the two-body relations (Kepler's
    equation, GM = k^2, mean motion from the semi-major axis, counted from
    the time of perihelion; ecliptic J2000 angles turned to the equator with
    the obliquity of J2000),
  - the Earth's heliocentric place from ERFA's epv00 (python3-erfa),
  - the Earth distance, the Sun distance, the phase angle (Sun-asteroid-
    Earth) and the H-G magnitude (the IAU two-parameter phase function), all
    of the geometric places at the instant (the session values are not
    corrected for light time: with it the Earth distance would be about
    9e-5 AU smaller here),
  - the magnitude changes M1 - M0 and M1 - M2 of the three positions.
Session dates are TDateTime days (days since 1899-12-30) in UT; TT = UT +
69.184 s. Nothing of the program is used.

Usage: gen_session_ephemeris_reference.py     (prints one line per session)
"""
import math

import erfa

K = 0.01720209895
EPS = math.radians(84381.406 / 3600.0)
TT_MINUS_UT = 69.184 / 86400.0
C_AU_PER_DAY = 173.1446326846693

# The sandbox's "mpcorb" row of (433) Eros.
H, G = 10.38, 0.46
PERI, NODE, INC, ECC, A = 178.93, 304.28, 10.828, 0.2228, 1.458
PERTIME = 2460201.87912517

SESSIONS = [("433 Eros", 45361.25), ("(433) Eros", 45362.35), ("433 Eros", 45362.1), ("433", 45361.9)]


def asteroid(jd_tt):
    n = K / A ** 1.5  # radians per day
    M = math.remainder(n * (jd_tt - PERTIME), 2 * math.pi)
    E = M
    for _ in range(100):
        dE = (M + ECC * math.sin(E) - E) / (1 - ECC * math.cos(E))
        E += dE
        if abs(dE) < 1e-15:
            break
    xv = A * (math.cos(E) - ECC)
    yv = A * math.sqrt(1 - ECC * ECC) * math.sin(E)
    w, o, i = math.radians(PERI), math.radians(NODE), math.radians(INC)
    cw, sw, co, so, ci, si = math.cos(w), math.sin(w), math.cos(o), math.sin(o), math.cos(i), math.sin(i)
    x = (co * cw - so * sw * ci) * xv + (-co * sw - so * cw * ci) * yv
    y = (so * cw + co * sw * ci) * xv + (-so * sw + co * cw * ci) * yv
    z = (sw * si) * xv + (cw * si) * yv
    ce, se = math.cos(EPS), math.sin(EPS)
    return (x, y * ce - z * se, y * se + z * ce)


def earth(jd_tt):
    pvh, _ = erfa.epv00(2400000.5, jd_tt - 2400000.5)
    return tuple(pvh[0])


def dist(p, q):
    return math.sqrt(sum((a - b) ** 2 for a, b in zip(p, q)))


def norm(p):
    return math.sqrt(sum(a * a for a in p))


def hg_magnitude(r, delta, phase):
    t = math.tan(math.radians(phase) / 2)
    phi1 = math.exp(-3.33 * t ** 0.63)
    phi2 = math.exp(-1.87 * t ** 1.22)
    return H + 5 * math.log10(r * delta) - 2.5 * math.log10((1 - G) * phi1 + G * phi2)


def place(jd_ut, light_time=False):
    t = jd_ut + TT_MINUS_UT
    e = earth(t)
    p = asteroid(t)
    delta = dist(p, e)
    for _ in range(5 if light_time else 0):  # light time
        p = asteroid(t - delta / C_AU_PER_DAY)
        delta = dist(p, e)
    r = norm(p)
    v1 = [a - b for a, b in zip(p, e)]
    cos_phase = sum(a * b for a, b in zip(p, v1)) / (r * delta)
    phase = math.degrees(math.acos(max(-1.0, min(1.0, cos_phase))))
    return delta, r, phase, hg_magnitude(r, delta, phase)


def main():
    print("// name, session date, Earth distance, Sun distance, phase, magnitude, M1 - M0, M1 - M2")
    for name, sess in SESSIONS:
        jd = sess + 2415018.5
        m0 = place(jd)[3]
        delta, r, phase, m1 = place(jd + 0.25)
        m2 = place(jd + 0.5)[3]
        print(f'{{"{name}", {sess}, {delta:.5f}, {r:.5f}, {phase:.3f}, {m1:.4f}, '
              f'{m1 - m0:.5f}, {m1 - m2:.5f}}},')


if __name__ == "__main__":
    main()
