#!/usr/bin/python3
"""Stars of a synthetic field found by python3-sep, as an independent
reference for the star extraction tests.

Makes the field with the build's make_star_field (the generator the tests
use in memory), extracts it with sep at the settings of the installation's
SEARCH.SEX (background mesh 64 with filter 3, threshold 2.0 times the
background noise, the 5 x 5 smoothing mask of tools/extractor/extract.conv,
at least 5 pixels, deblending 32 / 0.005, cleaning 1.0) and writes the
windowed centres (0-based pixels), one star a line, with the field's
parameters and pixel digest in the header.

Usage: tools/gen_sep_reference.py BUILD_DIR OUT.csv WIDTH HEIGHT STARS MINFLUX MAXFLUX SEED
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
import sep
from astropy.io import fits


def read_mask(path):
    rows = []
    with open(path) as f:
        for line in f:
            if line.startswith("CONV") or line.startswith("#") or not line.strip():
                continue
            rows.append([float(v) for v in line.split()])
    return np.array(rows)


def main():
    if len(sys.argv) != 9:
        sys.exit(__doc__)
    build, out = sys.argv[1], sys.argv[2]
    params = sys.argv[3:]
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as tmp:
        image, truth = os.path.join(tmp, "field.fits"), os.path.join(tmp, "truth.csv")
        subprocess.run([os.path.join(build, "tests", "make_star_field"), image, truth] + params, check=True)
        with open(truth) as f:
            digest = f.readline().split("pixel digest")[1].strip()
        data = fits.getdata(image).astype(np.float64)
    bkg = sep.Background(data, bw=64, bh=64, fw=3, fh=3)
    sub = data - bkg
    mask = read_mask(os.path.join(here, "extractor", "extract.conv"))
    objects = sep.extract(sub, 2.0, err=bkg.globalrms, minarea=5, filter_kernel=mask,
                          deblend_nthresh=32, deblend_cont=0.005, clean=True, clean_param=1.0)
    x, y, _ = sep.winpos(sub, objects["x"], objects["y"], np.full(len(objects), 3.0 / 2.3548))
    with open(out, "w") as f:
        f.write("# stars of python3-sep %s on make_star_field %s; pixel digest %s\n"
                % (sep.__version__, " ".join(params), digest))
        f.write("# x,y (0-based windowed centres)\n")
        for xi, yi in sorted(zip(x, y)):
            f.write("%.4f,%.4f\n" % (xi, yi))


if __name__ == "__main__":
    main()
