#!/usr/bin/python3
"""Sky positions astropy's WCS gives for FITS pixels of a file's header.

Usage: fits_astropy_wcs.py FILE < pixels
Each input line holds x y (FITS pixels, 1-based); each output line the
right ascension and declination in degrees. Used by the image tests as an
independent reader of the headers we write.
"""
import sys
import warnings

from astropy.io import fits
from astropy.wcs import WCS

warnings.simplefilter("ignore")
with fits.open(sys.argv[1]) as hdul:
    w = WCS(hdul[0].header)
for line in sys.stdin:
    parts = line.split()
    if len(parts) < 2:
        continue
    ra, dec = w.all_pix2world([[float(parts[0]), float(parts[1])]], 1)[0]
    print("%.12f %.12f" % (ra, dec))
