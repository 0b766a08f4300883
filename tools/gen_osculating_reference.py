#!/usr/bin/python3
"""Osculating elements of (1) Ceres at 0h UT of 2025-06-20, for the ephemeris
test ImportRoadFillsEveryFieldTheImporterReads (tests/ephemeris).

Starts from the elements of Ceres in tests/fixtures/ephemeris/ref_asteroids.txt
(ecliptic J2000, osculating at JD 2460800.5), integrates the same equation of
motion as tools/gen_integration_reference.py (scipy's DOP853, the planets of
tests/fixtures/ephemeris/ref_pj2000_2025.dat) to JD 2460846.5 and turns the
heliocentric state into ecliptic J2000 elements by the two-body relations
with GM = k^2. Prints the elements; the test holds them as typed numbers.

Usage: gen_osculating_reference.py
"""
import math
import os
import sys

import numpy as np
from scipy.integrate import solve_ivp

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_integration_reference as ref  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
FIXTURES = os.path.join(ROOT, "tests", "fixtures", "ephemeris")
TARGET_JD = 2460846.5  # 0h UT of 2025-06-20 (the test's session date)


def ceres_row():
    for line in open(os.path.join(FIXTURES, "ref_asteroids.txt")):
        f = line.split()
        if len(f) > 1 and f[0] == "elements" and f[1] == "Ceres":
            return f
    raise SystemExit("no elements of Ceres in ref_asteroids.txt")


def elements_of_state(y):
    """Ecliptic J2000 elements (a, e, i, node, peri in degrees) of an
    equatorial heliocentric state (AU, AU/day)."""
    ce, se = math.cos(ref.EPS), math.sin(ref.EPS)
    rot = np.array([[1, 0, 0], [0, ce, se], [0, -se, ce]])  # equatorial to ecliptic
    r = rot @ y[:3]
    v = rot @ y[3:]
    mu = ref.K * ref.K
    h = np.cross(r, v)
    rn = np.linalg.norm(r)
    evec = np.cross(v, h) / mu - r / rn
    e = np.linalg.norm(evec)
    a = 1.0 / (2.0 / rn - v @ v / mu)
    inc = math.degrees(math.acos(h[2] / np.linalg.norm(h)))
    node_vec = np.array([-h[1], h[0], 0.0])
    node = math.degrees(math.atan2(node_vec[1], node_vec[0])) % 360.0
    nn = np.linalg.norm(node_vec)
    cos_w = (node_vec @ evec) / (nn * e)
    peri = math.degrees(math.acos(max(-1.0, min(1.0, cos_w))))
    if evec[2] < 0:
        peri = 360.0 - peri
    return a, e, inc, node, peri


def main():
    f = ceres_row()
    peri, node, inc, e, a, osc, tp = (float(x) for x in f[5:12])
    planets = ref.Planets(os.path.join(FIXTURES, "ref_pj2000_2025.dat"))
    y0 = ref.start_state(a, e, inc, node, peri, tp, osc)
    sol = solve_ivp(ref.rhs_for(planets), (osc, TARGET_JD), y0, method="DOP853", rtol=1e-13, atol=1e-16,
                    max_step=0.5)
    if not sol.success:
        raise SystemExit(sol.message)
    start = elements_of_state(y0)
    end = elements_of_state(sol.y[:, -1])
    for name, s, t in zip(("a", "e", "i", "node", "peri"), start, end):
        print(f"{name:5s} at {osc}: {s:.9f}   at {TARGET_JD}: {t:.9f}   change {t - s:+.9f}")


if __name__ == "__main__":
    main()
