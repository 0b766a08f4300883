#!/usr/bin/python3
"""Reference positions for the orbit integrator's tests.

Integrates the heliocentric equation of motion of a minor planet with the
attraction of the eight planets of a planetary position file ("PJ2000.DAT"
record format, see gen_pj2000.py) by an adaptive Runge-Kutta method of order
8 (scipy's DOP853, tight tolerances), independently of the program's
Stormer-Cowell integrator, and writes the heliocentric positions at a set of
output dates.

The equations are the integrator's:
  x'' = -k^2 x / r^3 - k^2 sum_b m_b (B_b / |B_b|^3 + (x - B_b) / |x - B_b|^3)
with k = 0.01720209895, the planet masses below and the planets' positions B_b
from the file, interpolated between its quarter-day records by 8-point
Lagrange polynomials. The starting state is the two-body state of the
elements at their osculation date (mean motion 0.9856076683 / a^1.5 degrees
per day counted from the time of perihelion, obliquity 0.4090928040284 rad),
exactly what the integrator starts from.

Output (CSV, committed; the tests never run this script):
  elements,<case>,a,e,i,node,peri,meananom,oscdate,perihelionjd   (degrees)
  position,<case>,jd,x,y,z        (AU, heliocentric equatorial J2000)

Usage: gen_integration_reference.py [PLANETARY_FILE [OUTPUT]]
"""
import math
import os
import struct
import sys

import numpy as np
from scipy.integrate import solve_ivp

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
DEFAULT_FILE = os.path.join(ROOT, "tests", "fixtures", "ephemeris", "common", "PJ2000.DAT")
DEFAULT_OUT = os.path.join(ROOT, "tests", "fixtures", "ephemeris", "integration_reference.csv")

K = 0.01720209895
START_MOTION = 0.9856076683
EPS = 0.4090928040284
MASSES = np.array([1.660136795e-7, 2.447839598e-6, 3.040432738e-6, 3.227149362e-7,
                   9.547906621e-4, 2.858776444e-4, 4.355400697e-5, 5.177591384e-5])

# Osculating elements close to those of (433) Eros and (1) Ceres in 2011, and
# the output dates: (case, a, e, i, node, peri, perihelion JD, osculation JD,
# first output, interval, count). Eros runs once forwards and once backwards
# over the same 400 days, past its close approach to the Earth early in 2012
# (quarter-day steps); Ceres (perihelion beyond 1.7 AU) takes whole-day steps.
CASES = [
    ("eros_forward", 1.4579, 0.2226, 10.829, 304.32, 178.82, 2455950.0, 2455800.5,
     2455820.5, 20.0, 20),
    ("eros_backward", 1.4579, 0.2226, 10.829, 304.32, 178.82, 2455950.0, 2456200.5,
     2455800.5, 20.0, 20),
    ("ceres_forward", 2.7653, 0.0758, 10.587, 80.33, 72.52, 2456554.0, 2455800.5,
     2455820.5, 20.0, 20),
]


def read_planets(path):
    data = open(path, "rb").read()
    n = len(data) // 104
    rec = np.frombuffer(data[: n * 104], dtype=np.dtype([("jd", "<f8"), ("c", "<i4", (24,))]))
    return rec["jd"].copy(), rec["c"].reshape(n, 8, 3) / 1e7


class Planets:
    def __init__(self, path):
        self.jd, self.pos = read_planets(path)
        self.base = self.jd[0]
        assert np.allclose(np.diff(self.jd), 0.25)

    def at(self, t):
        u = (t - self.base) * 4.0
        k = int(math.floor(u))
        lo = min(max(k - 3, 0), len(self.jd) - 8)
        nodes = np.arange(lo, lo + 8, dtype=float)
        w = np.ones(8)
        for j in range(8):
            for m in range(8):
                if m != j:
                    w[j] *= (u - nodes[m]) / (nodes[j] - nodes[m])
        return np.tensordot(w, self.pos[lo:lo + 8], axes=1)


def orientation(peri, node, inc):
    so, co = math.sin(peri), math.cos(peri)
    sn, cn = math.sin(node), math.cos(node)
    si, ci = math.sin(inc), math.cos(inc)
    se, ce = math.sin(EPS), math.cos(EPS)
    py = co * sn + so * cn * ci
    qy = co * cn * ci - so * sn
    P = np.array([co * cn - so * sn * ci, py * ce - so * si * se, py * se + so * si * ce])
    Q = np.array([-so * cn - co * sn * ci, qy * ce - co * si * se, qy * se + co * si * ce])
    return P, Q


def start_state(a, e, inc, node, peri, tp, t):
    M = math.radians(START_MOTION / a ** 1.5 * (t - tp))
    M = math.remainder(M, 2 * math.pi)
    E = M if e < 0.8 else math.pi
    for _ in range(100):
        dE = (M + e * math.sin(E) - E) / (1 - e * math.cos(E))
        E += dE
        if abs(dE) < 1e-15:
            break
    P, Q = orientation(math.radians(peri), math.radians(node), math.radians(inc))
    b = a * math.sqrt(1 - e * e)
    r = a * (1 - e * math.cos(E))
    x = a * (math.cos(E) - e) * P + b * math.sin(E) * Q
    v = K * (b * math.cos(E) * Q - a * math.sin(E) * P) / (r * math.sqrt(a))
    return np.concatenate([x, v])


def rhs_for(planets):
    k2 = K * K

    def rhs(t, y):
        x = y[:3]
        r = np.linalg.norm(x)
        acc = -k2 * x / r ** 3
        B = planets.at(t)
        D = x - B
        rb = np.linalg.norm(B, axis=1)[:, None]
        rd = np.linalg.norm(D, axis=1)[:, None]
        acc -= k2 * (MASSES[:, None] * (B / rb ** 3 + D / rd ** 3)).sum(axis=0)
        return np.concatenate([y[3:], acc])

    return rhs


def main(argv):
    path = argv[0] if argv else DEFAULT_FILE
    out = argv[1] if len(argv) > 1 else DEFAULT_OUT
    planets = Planets(path)
    rhs = rhs_for(planets)
    lines = ["# Reference positions made by tools/gen_integration_reference.py from "
             + os.path.basename(path)]
    for (name, a, e, inc, node, peri, tp, osc, first, step, count) in CASES:
        mean_anom = (START_MOTION / a ** 1.5 * (osc - tp)) % 360.0
        lines.append(f"elements,{name},{a!r},{e!r},{inc!r},{node!r},{peri!r},"
                     f"{mean_anom:.12f},{osc!r},{tp!r}")
        dates = [first + i * step for i in range(count)]
        end = dates[-1] if dates[-1] > osc else dates[0]
        sol = solve_ivp(rhs, (osc, end), start_state(a, e, inc, node, peri, tp, osc),
                        method="DOP853", rtol=1e-13, atol=1e-16, max_step=0.5,
                        dense_output=True)
        if not sol.success:
            raise SystemExit(f"{name}: {sol.message}")
        for t in dates:
            x = sol.sol(t)[:3]
            emb = planets.at(t)[2]
            lines.append(f"position,{name},{t!r},{x[0]:.15f},{x[1]:.15f},{x[2]:.15f}")
        geo = [np.linalg.norm(sol.sol(t)[:3] - planets.at(t)[2]) for t in dates]
        print(f"{name}: {sol.nfev} evaluations, Earth distance {min(geo):.3f} to {max(geo):.3f} AU")
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")
    print(out)


if __name__ == "__main__":
    main(sys.argv[1:])
