#!/usr/bin/python3
"""Reference measurements of synthetic Gaussian stars for the centroid tests.

Each case is one star on a flat sky in a small image. The pixels are made
by a generator that tests/catalogs/centroid_field.h repeats exactly
(splitmix64 draws, Box-Muller normals, pixel-integrated Gaussian profile),
so this script and the tests see the same pixels; the pixel sum written
beside each case tells the test that they still do.

Independent measurements of every star:
  - photutils: centre of mass of the background-subtracted pixels inside
    the measuring circle that lie above the cut-off (sky from an astropy
    sigma-clipped annulus);
  - sep: the half-flux radius (flux_radius) and the aperture flux above the
    sigma-clipped ring sky.

Writes tests/fixtures/centroids/gaussian_stars.txt, one case a line:
  size x y fwhm flux sky seed pixel_sum pu_x pu_y sep_hfr aper_flux ring_sky
"""
import math
import os
import sys

import numpy as np
import sep
from astropy.stats import sigma_clipped_stats
from photutils.centroids import centroid_com

MASK = (1 << 64) - 1


class SplitMix:
    def __init__(self, seed):
        self.s = seed & MASK

    def next(self):
        self.s = (self.s + 0x9E3779B97F4A7C15) & MASK
        z = self.s
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return z ^ (z >> 31)

    def uniform(self):
        # (0, 1]: 53 bits, never 0
        return ((self.next() >> 11) + 1) * (1.0 / 9007199254740992.0)

    def normal(self):
        u1 = self.uniform()
        u2 = self.uniform()
        return math.sqrt(-2.0 * math.log(u1)) * math.cos(2.0 * math.pi * u2)


def star_image(size, x, y, fwhm, flux, sky, seed):
    """Row-major pixels; pixel (c, r) covers c-0.5..c+0.5."""
    sigma = fwhm / (2.0 * math.sqrt(2.0 * math.log(2.0)))
    k = 1.0 / (sigma * math.sqrt(2.0))
    gx = [0.5 * (math.erf((c + 0.5 - x) * k) - math.erf((c - 0.5 - x) * k)) for c in range(size)]
    gy = [0.5 * (math.erf((r + 0.5 - y) * k) - math.erf((r - 0.5 - y) * k)) for r in range(size)]
    rng = SplitMix(seed)
    img = np.zeros((size, size))
    for r in range(size):
        for c in range(size):
            signal = flux * gx[c] * gy[r]
            v = sky + signal + math.sqrt(sky + signal) * rng.normal()
            img[r, c] = float(round(v))
    return img


# size, x, y, fwhm, flux, sky, seed
CASES = []
seed = 1
for fwhm in (2.0, 3.0, 4.0, 6.0):
    for flux in (2.0e3, 1.2e4, 4.0e4, 1.5e5, 1.0e6):
        for (dx, dy) in ((0.0, 0.0), (0.3, -0.2), (-0.45, 0.41)):
            CASES.append((64, 32 + dx, 32 + dy, fwhm, flux, 1000.0, seed))
            seed += 1


def measure(img, x, y):
    size = img.shape[0]
    yy, xx = np.mgrid[0:size, 0:size]
    d = np.hypot(xx - round(x), yy - round(y))
    # Sky ring of the default astrometry aperture: 13 px, dead zone 2, sky 11.
    ring = img[(d >= 8.5 + 0.5) & (d <= 19.5 + 0.5)]
    _, med, std = sigma_clipped_stats(ring, sigma=3.0)
    bkg = float(med)
    sub = img - bkg
    inside = d <= 6.5
    cut = np.where(inside & (sub >= 0.5 * std), sub, 0.0)
    pu_x, pu_y = centroid_com(cut)
    data = np.ascontiguousarray(img - bkg, dtype=np.float64)
    aper, _, _ = sep.sum_circle(data, [x], [y], [6.5], subpix=5)
    # Half-flux radius over the whole star (a wide radius).
    hfr, _ = sep.flux_radius(data, np.array([x]), np.array([y]), np.array([15.0]), 0.5, subpix=5)
    return pu_x, pu_y, float(hfr[0]), float(aper[0]), bkg


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out_dir = os.path.join(root, "tests", "fixtures", "centroids")
    os.makedirs(out_dir, exist_ok=True)
    path = os.path.join(out_dir, "gaussian_stars.txt")
    with open(path, "w") as f:
        f.write("# size x y fwhm flux sky seed pixel_sum pu_x pu_y sep_hfr aper_flux ring_sky\n")
        f.write("# made by tools/gen_centroid_reference.py (photutils %s, sep %s)\n"
                % (__import__("photutils").__version__, sep.__version__))
        for (size, x, y, fwhm, flux, sky, sd) in CASES:
            img = star_image(size, x, y, fwhm, flux, sky, sd)
            pu_x, pu_y, hfr, aper, bkg = measure(img, x, y)
            f.write("%d %.2f %.2f %.1f %.1f %.1f %d %.1f %.5f %.5f %.5f %.3f %.4f\n"
                    % (size, x, y, fwhm, flux, sky, sd, img.sum(), pu_x, pu_y, hfr, aper, bkg))
    print("wrote", path, len(CASES), "cases", file=sys.stderr)


if __name__ == "__main__":
    main()
