#!/usr/bin/python3
"""Reference values for the ephemeris tests, computed independently with ERFA,
numpy and scipy (Debian's python3-erfa, python3-numpy, python3-scipy).

Writes into tests/fixtures/ephemeris/:
  ref_precession.txt   J2000 <-> B1950 <-> date (IAU 1976 precession matrices)
  ref_horizon.txt      altitude and azimuth (GMST 1982, place of date)
  ref_topocentric.txt  topocentric places (geodetic site on the IAU 1976 ellipsoid)
  ref_galactic.txt     galactic coordinates
  ref_pj2000_2025.dat  a planetary position file (quarter-day records,
                       ERFA's plan94) for JD 2460770.5 .. 2460890.5
  ref_asteroids.txt    geometric geocentric J2000 places, distances, phase
                       angle, elongation, phase-angle bisector and H, G
                       magnitude of three minor planets, from a numerical
                       integration (DOP853) with the eight planets of plan94
                       and the Earth of epv00.

Run from the repository root:  /usr/bin/python3 tools/gen_ephemeris_reference.py
"""
import math
import os
import struct

import erfa
import numpy as np
from scipy.integrate import solve_ivp

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "ephemeris")
J2000 = 2451545.0
B1950 = J2000 - 0.500002108145106 * 36525.0
DEG = 180.0 / math.pi


def unit(ra, dec):
    a, d = math.radians(ra), math.radians(dec)
    return np.array([math.cos(d) * math.cos(a), math.cos(d) * math.sin(a), math.sin(d)])


def radec(v):
    r = math.sqrt(v @ v)
    ra = math.degrees(math.atan2(v[1], v[0])) % 360.0
    return ra, math.degrees(math.asin(v[2] / r))


def pmat(jd):
    return np.array(erfa.pmat76(jd, 0.0))


def b1950_matrix():
    zeta, z, theta = erfa.prec76(J2000, 0.0, B1950, 0.0)
    return np.array(erfa.rz(-z, erfa.ry(theta, erfa.rz(-zeta, np.eye(3)))))


PLACES = [(0.0, 0.0), (45.0, 30.0), (123.456, -45.678), (200.0, 60.0), (300.0, -20.0),
          (359.9, 10.0), (15.0, 88.0), (250.0, -88.0), (80.0, 89.9), (181.0, -89.5)]
DATES = [2299160.5, 2341972.5, 2415020.5, 2433282.5, 2451545.0, 2460858.25, 2469807.5, 2488069.5, 2561117.5, 2816787.5]


def write_precession():
    with open(os.path.join(OUT, "ref_precession.txt"), "w") as f:
        f.write("# kind jd ra_in dec_in ra_out dec_out (degrees); kinds: todate fromdate to1950 from1950\n")
        mb = b1950_matrix()
        for ra, dec in PLACES:
            for jd in DATES:
                m = pmat(jd)
                o = radec(m @ unit(ra, dec))
                f.write("todate %.6f %.9f %.9f %.12f %.12f\n" % (jd, ra, dec, *o))
                o = radec(m.T @ unit(ra, dec))
                f.write("fromdate %.6f %.9f %.9f %.12f %.12f\n" % (jd, ra, dec, *o))
            o = radec(mb @ unit(ra, dec))
            f.write("to1950 0 %.9f %.9f %.12f %.12f\n" % (ra, dec, *o))
            o = radec(mb.T @ unit(ra, dec))
            f.write("from1950 0 %.9f %.9f %.12f %.12f\n" % (ra, dec, *o))


def lst(jd, lon):
    return (math.degrees(erfa.gmst82(jd, 0.0)) + lon) % 360.0


HORIZON = [(2460858.25, 10.0, 20.0, 52.5, 13.4), (2460858.6, 250.0, -30.0, -33.9, 151.2),
           (2451545.0, 100.0, 45.0, 45.0, -75.0), (2469807.1, 5.0, 80.0, 60.0, 0.0),
           (2415020.3, 300.0, -60.0, -45.0, 170.0), (2460700.9, 180.0, 0.0, 0.0, 90.0)]


def write_horizon():
    with open(os.path.join(OUT, "ref_horizon.txt"), "w") as f:
        f.write("# jd ra20 dec20 latitude longitude(east) altitude azimuth (degrees)\n")
        for jd, ra, dec, lat, lon in HORIZON:
            rad, decd = radec(pmat(jd) @ unit(ra, dec))
            ha = math.radians(lst(jd, lon) - rad)
            az, el = erfa.hd2ae(ha, math.radians(decd), math.radians(lat))
            f.write("%.6f %.6f %.6f %.4f %.4f %.12f %.12f\n" % (jd, ra, dec, lat, lon, math.degrees(el),
                                                           math.degrees(az) % 360.0))


TOPO = [(2460858.25, 10.0, 20.0, 0.05, 52.5, 13.4, 300), (2460858.6, 250.0, -30.0, 0.002, -33.9, 151.2, 1200),
        (2451545.3, 100.0, 45.0, 1.5, 45.0, -75.0, 0), (2469807.1, 5.0, 80.0, 0.01, 60.0, 0.0, 2500),
        (2460700.9, 180.0, -89.0, 0.003, -70.0, 90.0, 100)]


def write_topocentric():
    with open(os.path.join(OUT, "ref_topocentric.txt"), "w") as f:
        f.write("# jd ra20 dec20 parallax(rad) latitude longitude elevation ra_topo dec_topo (J2000, degrees)\n")
        for jd, ra, dec, dist, lat, lon, elev in TOPO:
            p = 8.794 / dist / 206264.80624709636
            m = pmat(jd)
            obj = (m @ unit(ra, dec)) / math.sin(p)  # Earth radii, equator of date
            site = np.array(erfa.gd2gce(1.0, 1.0 / 298.257, 0.0, math.radians(lat), elev / 6378140.0))
            th = math.radians(lst(jd, lon))
            site = np.array([site[0] * math.cos(th), site[0] * math.sin(th), site[2]])
            o = radec(m.T @ (obj - site))
            f.write("%.6f %.6f %.6f %.15e %.4f %.4f %d %.12f %.12f\n" % (jd, ra, dec, p, lat, lon, elev, *o))


def write_galactic():
    with open(os.path.join(OUT, "ref_galactic.txt"), "w") as f:
        f.write("# ra20 dec20 l b (degrees)\n")
        for ra, dec in PLACES + [(266.40499, -28.93617), (192.85948, 27.12825)]:
            l, b = erfa.icrs2g(math.radians(ra), math.radians(dec))
            f.write("%.6f %.6f %.10f %.10f\n" % (ra, dec, math.degrees(l) % 360.0, math.degrees(b)))


# ---- planetary file and the integrated asteroids

FILE_START, FILE_END = 2460770.5, 2460890.5
MASSES = [1.660136795e-7, 2.447839598e-6, 3.040432738e-6, 3.227149362e-7,
          9.547906621e-4, 2.858776444e-4, 4.355400697e-5, 5.177591384e-5]
K = 0.01720209895
EPS = 0.4090928040284


def planets(jd):
    return np.array([erfa.plan94(jd, 0.0, n)[0] for n in range(1, 9)])


def write_planetary_file():
    n = int(round((FILE_END - FILE_START) * 4)) + 1
    with open(os.path.join(OUT, "ref_pj2000_2025.dat"), "wb") as f:
        for i in range(n):
            jd = FILE_START + i / 4.0
            p = planets(jd)
            ints = [int(round(c * 1e7)) for c in p.flatten()]
            f.write(struct.pack("<d24i", jd, *ints))


# Osculating elements (ecliptic and equinox J2000, epoch 2025-05-05.0):
# (1) Ceres and (433) Eros with values rounded from published elements, and
# a retrograde object on an orbit like that of (20461) Dioretsa.
ASTEROIDS = [
    # name, H, G, M, w, node, i, e, a
    ("Ceres", 3.34, 0.12, 231.5, 73.29, 80.25, 10.588, 0.0796, 2.7656),
    ("Eros", 10.38, 0.46, 250.0, 178.93, 304.28, 10.828, 0.2228, 1.4580),
    ("Retro", 13.8, 0.15, 1.2, 102.1, 297.8, 160.4, 0.90, 23.8),
]
EPOCH = 2460800.5
# Dates: two whole days just after the osculation date, the import road
# (start, +0.25, +0.5 d) and three whole days 2 days apart.
DATES_AST = [2460803.5, 2460804.5,
             2460846.5 + 3.5 / 24, 2460846.5 + 3.5 / 24 + 0.25, 2460846.5 + 3.5 / 24 + 0.5,
             2460857.5, 2460859.5, 2460861.5]


def perihelion_jd(M, a):
    n = 0.9856076683 / a ** 1.5
    return EPOCH - M / n


def state(el):
    name, H, G, M, w, node, inc, e, a = el
    w, node, inc = math.radians(w), math.radians(node), math.radians(inc)
    n = K / a ** 1.5
    Mr = math.radians(M)
    E = Mr
    for _ in range(100):
        E += (Mr + e * math.sin(E) - E) / (1 - e * math.cos(E))
    # Orbit-plane position and velocity, rotated to the J2000 equator.
    xp = a * (math.cos(E) - e)
    yp = a * math.sqrt(1 - e * e) * math.sin(E)
    r = a * (1 - e * math.cos(E))
    vxp = -a * n * math.sin(E) / (1 - e * math.cos(E))
    vyp = a * n * math.sqrt(1 - e * e) * math.cos(E) / (1 - e * math.cos(E))
    R = erfa.rx(-EPS, erfa.rz(-node, erfa.rx(-inc, erfa.rz(-w, np.eye(3)))))
    R = np.array(R)
    return R @ np.array([xp, yp, 0.0]), R @ np.array([vxp, vyp, 0.0])


def accel(t, s):
    x = s[:3]
    acc = -K * K * x / np.linalg.norm(x) ** 3
    for m, b in zip(MASSES, planets(t)):
        d = b - x
        acc += K * K * m * (d / np.linalg.norm(d) ** 3 - b / np.linalg.norm(b) ** 3)
    return np.concatenate([s[3:], acc])


def hg_mag(H, G, r, delta, beta):
    if abs(beta) <= 1.0 or abs(beta - 180.0) <= 1.0:
        p1 = p2 = 1.0
    else:
        t = math.tan(math.radians(beta) / 2)
        p1 = math.exp(-3.33 * t ** 0.63)
        p2 = math.exp(-1.87 * t ** 1.22)
    return H + 5 * math.log10(r * delta) - 2.5 * math.log10((1 - G) * p1 + G * p2)


def write_asteroids():
    eps = 0.409092804
    ecl = np.array(erfa.rx(eps, np.eye(3)))  # equatorial -> ecliptic
    with open(os.path.join(OUT, "ref_asteroids.txt"), "w") as f:
        f.write("# name H G M w node i e a epoch perihelionJD\n")
        f.write("# then: jd ra20 dec20 edist sdist pa elong pablong pablat mag\n")
        for el in ASTEROIDS:
            name, H, G, M, w, node, inc, e, a = el
            f.write("elements %s %.2f %.2f %.6f %.6f %.6f %.6f %.7f %.7f %.1f %.8f\n" %
                    (name, H, G, M, w, node, inc, e, a, EPOCH, perihelion_jd(M, a)))
            x0, v0 = state(el)
            sol = solve_ivp(accel, (EPOCH, max(DATES_AST)), np.concatenate([x0, v0]), method="DOP853",
                            rtol=1e-12, atol=1e-14, dense_output=True)
            for jd in DATES_AST:
                x = sol.sol(jd)[:3]
                pv, _ = erfa.epv00(jd, 0.0)
                earth = np.array(pv[0])  # heliocentric Earth, AU
                g = x - earth
                ra, dec = radec(g)
                delta, r, R = np.linalg.norm(g), np.linalg.norm(x), np.linalg.norm(earth)
                pa = math.degrees(math.acos(np.dot(g, x) / (delta * r)))
                elong = math.degrees(math.acos(np.dot(g, -earth) / (delta * R)))
                b = ecl @ (g / delta + x / r)
                pabl = math.degrees(math.atan2(b[1], b[0])) % 360.0
                pabb = math.degrees(math.asin(b[2] / np.linalg.norm(b)))
                f.write("%s %.8f %.9f %.9f %.10f %.10f %.8f %.8f %.8f %.8f %.6f\n" %
                        (name, jd, ra, dec, delta, r, pa, elong, pabl, pabb, hg_mag(H, G, r, delta, pa)))


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    write_precession()
    write_horizon()
    write_topocentric()
    write_galactic()
    write_planetary_file()
    write_asteroids()
