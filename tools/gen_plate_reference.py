#!/usr/bin/python3
"""Reference plate solutions for the plate-reduction tests (Debian's
python3-numpy and python3-astropy).

Synthetic reference stars are laid on a frame by a gnomonic (TAN) truth:
a plate centre, a focal length, a pixel size, a rotation and a small
shear, optional centroid noise on the measured pixel positions. The
six-constant plate model
    zeta = C1 X + C2 Y + C3 + X / F,   eta = C4 X + C5 Y + C6 + Y / F
(F the focal length in micrometres) is then fitted to the stars by numpy's
least squares on the standard coordinates about the centre rounded to 1e-7
radian, as the reduction rounds it. For noise-free cases astropy's
fit_wcs_from_points (TAN, no distortion) gives a second, independent fit.

Writes tests/fixtures/plate/ref_plate.txt:
  case NAME CENTRE_RA CENTRE_DEC FOCAL_MM NOISY
  star X Y RA DEC               (one line per reference star)
  consts C1 C2 C3 C4 C5 C6      (numpy's fit)
  resid RA_RES DEC_RES          (one per star, arc seconds, numpy's fit)
  grid X Y RA DEC               (numpy's fit over the frame)
  astropy X Y RA DEC            (astropy's fit, noise-free cases only)
  end

Run from the repository root:  /usr/bin/python3 tools/gen_plate_reference.py
"""
import math
import os

import numpy as np
from astropy.coordinates import SkyCoord
import astropy.units as u
from astropy.wcs.utils import fit_wcs_from_points

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "plate")
ARCSEC = 206264.80624709636

# name, centre RA, centre Dec (degrees), focal length mm, stars, centroid
# noise (pixels), rotation (degrees), pixel size (micrometres), frame size
CASES = [
    ("four_stars", 150.25, 20.5, 1000, 4, 0.0, 12.0, 9.0, 1024),
    ("five_noisy", 45.0, -30.0, 500, 5, 0.3, -40.0, 6.8, 1536),
    ("across_0h", 359.95, 10.0, 1200, 20, 0.2, 5.0, 9.0, 2048),
    ("across_0h_east", 0.03, -5.0, 800, 12, 0.0, 95.0, 5.4, 2048),
    ("north_85", 210.0, 85.0, 2000, 30, 0.15, 33.0, 9.0, 2048),
    ("south_85", 10.0, -85.0, 4000, 40, 0.1, 178.0, 13.5, 4096),
    ("long_focus_75", 300.0, 45.0, 4000, 75, 0.25, -120.0, 9.0, 4096),
    ("short_focus_75", 88.0, 2.0, 500, 75, 0.0, 270.0, 9.0, 3072),
    ("equator_rot", 180.0, 0.0, 1500, 16, 0.05, 60.0, 7.4, 2048),
]


def tan_to_sky(xi, eta, ra0, dec0):
    """Inverse gnomonic projection (radians)."""
    d = math.cos(dec0) - eta * math.sin(dec0)
    ra = ra0 + math.atan2(xi, d)
    dec = math.atan2(math.sin(dec0) + eta * math.cos(dec0), math.hypot(xi, d))
    return ra % (2 * math.pi), dec


def standard(ra, dec, a0, d0):
    h = math.sin(dec) * math.sin(d0) + math.cos(dec) * math.cos(d0) * math.cos(ra - a0)
    zeta = math.cos(dec) * math.sin(ra - a0) / h
    eta = (math.sin(dec) * math.cos(d0) - math.cos(dec) * math.sin(d0) * math.cos(ra - a0)) / h
    return zeta, eta


def plate_to_sky(c, x, y, a0, d0, f):
    zeta = c[0] * x + c[1] * y + c[2] + x / f
    eta = c[3] * x + c[4] * y + c[5] + y / f
    q = math.cos(d0) - eta * math.sin(d0)
    r = math.hypot(zeta, q)
    ra = (a0 + math.atan2(zeta, q)) % (2 * math.pi)
    return ra, math.atan((math.sin(d0) + eta * math.cos(d0)) / r)


def main():
    rng = np.random.default_rng(20261212)
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "ref_plate.txt"), "w") as out:
        out.write("# made by tools/gen_plate_reference.py\n")
        for name, ra0d, dec0d, fl, n, noise, rot, pix, size in CASES:
            ra0, dec0 = math.radians(ra0d), math.radians(dec0d)
            scale = pix / (fl * 1000.0)  # radians per pixel
            th = math.radians(rot)
            shear = 1.0 + 2e-4
            cx, cy = size / 2.0 + 3.7, size / 2.0 - 5.1
            xs = rng.uniform(20, size - 20, n)
            ys = rng.uniform(20, size - 20, n)
            if n == 4:  # a well spread quadrilateral
                xs = np.array([0.1, 0.9, 0.85, 0.2]) * size
                ys = np.array([0.15, 0.1, 0.9, 0.8]) * size
            stars = []
            for x, y in zip(xs, ys):
                dx, dy = (x - cx) * scale * shear, (y - cy) * scale
                xi = math.cos(th) * dx - math.sin(th) * dy
                et = math.sin(th) * dx + math.cos(th) * dy
                ra, dec = tan_to_sky(xi, et, ra0, dec0)
                mx = x + (rng.normal(0, noise) if noise else 0.0)
                my = y + (rng.normal(0, noise) if noise else 0.0)
                stars.append((mx, my, math.degrees(ra), math.degrees(dec)))
            # Numbers as the test reads them back.
            stars = [(float("%.6f" % x), float("%.6f" % y), float("%.10f" % r), float("%.10f" % d))
                     for x, y, r, d in stars]
            a0, d0 = round(ra0, 7), round(dec0, 7)
            f = fl * 1000.0
            A = np.array([[1.0, x, y] for x, y, _, _ in stars])
            uu, vv = [], []
            for x, y, r, d in stars:
                z, e = standard(math.radians(r), math.radians(d), a0, d0)
                uu.append(z - x / f)
                vv.append(e - y / f)
            cu = np.linalg.lstsq(A, np.array(uu), rcond=None)[0]
            cv = np.linalg.lstsq(A, np.array(vv), rcond=None)[0]
            c = [cu[1], cu[2], cu[0], cv[1], cv[2], cv[0]]
            out.write("case %s %.7f %.7f %d %d\n" % (name, ra0d, dec0d, fl, 1 if noise else 0))
            for s in stars:
                out.write("star %.6f %.6f %.10f %.10f\n" % s)
            out.write("consts " + " ".join("%.17e" % v for v in c) + "\n")
            for x, y, r, d in stars:
                rc, dc = plate_to_sky(c, x, y, a0, d0, f)
                dra = (rc - math.radians(r) + math.pi) % (2 * math.pi) - math.pi
                out.write("resid %.6f %.6f\n" % (dra * ARCSEC * math.cos(dc),
                                                  (dc - math.radians(d)) * ARCSEC))
            grid = [(gx * size / 4.0, gy * size / 4.0) for gx in range(5) for gy in range(5)]
            for x, y in grid:
                rc, dc = plate_to_sky(c, x, y, a0, d0, f)
                out.write("grid %.3f %.3f %.10f %.10f\n" % (x, y, math.degrees(rc), math.degrees(dc)))
            if not noise:
                xy = (np.array([s[0] for s in stars]), np.array([s[1] for s in stars]))
                world = SkyCoord([s[2] for s in stars] * u.deg, [s[3] for s in stars] * u.deg)
                centre = SkyCoord(ra0d * u.deg, dec0d * u.deg)
                w = fit_wcs_from_points(xy, world, proj_point=centre, projection="TAN")
                for x, y in grid:
                    sky = w.pixel_to_world(x, y)
                    out.write("astropy %.3f %.3f %.10f %.10f\n" % (x, y, sky.ra.deg % 360.0, sky.dec.deg))
            out.write("end\n")


if __name__ == "__main__":
    main()
