#!/usr/bin/python3
"""Writes the FITS fixtures of the image tests with astropy and numpy.

Output: tests/fixtures/fits/
  read_*.fits        images of every depth, for the reader; *_scaled: floating
                     point with BSCALE and BZERO
  header_cards.fits  a multi-block header with awkward cards
  date_*.fits        the forms of the observation date
  calib_*.fits       images and frames for the calibration, with the
                     expected result computed here by numpy
  flat_ratios.fits   a flat of 1000, 2000 and 3000
  expected.csv       reference values: dates (days since 1899-12-30, from
                     astropy.time) and statistics (numpy mean and sample
                     standard deviation)

Run with Debian's python3 (python3-astropy, python3-numpy).
"""
import os
import sys

import numpy as np
from astropy.io import fits
from astropy.time import Time

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fixtures", "fits")
rng = np.random.default_rng(20240515)
expected = []


def write(name, data, header=None, raw_cards=(), **kw):
    hdu = fits.PrimaryHDU(data=data, header=header)
    for k, v in kw.items():
        hdu.header[k] = v
    path = os.path.join(OUT, name)
    hdu.writeto(path, overwrite=True)
    if raw_cards:
        # Cards astropy would rewrite, put in verbatim before END.
        with open(path, "rb") as f:
            blob = bytearray(f.read())
        hdr_len = blob.find(b"END" + b" " * 77)
        cards = b"".join(c.ljust(80).encode("ascii") for c in raw_cards)
        header_bytes = blob[:hdr_len] + cards + b"END".ljust(80)
        header_bytes += b" " * ((-len(header_bytes)) % 2880)
        data_start = (hdr_len // 2880 + 1) * 2880
        with open(path, "wb") as f:
            f.write(bytes(header_bytes) + bytes(blob[data_start:]))
    return path


def days(t):
    """A date-time as days since 1899-12-30 (the program's date-time)."""
    return Time(t, scale="utc").jd - 2415018.5


def main():
    os.makedirs(OUT, exist_ok=True)

    # --- every depth
    write("read_u8.fits", rng.integers(0, 256, (23, 37), dtype=np.uint8))
    u16 = rng.integers(0, 65536, (29, 41), dtype=np.uint16)
    write("read_u16.fits", u16)  # astropy: BITPIX 16, BZERO 32768
    write("read_i16.fits", rng.integers(0, 32768, (11, 13), dtype=np.int16))
    scaled = fits.PrimaryHDU(data=rng.integers(-1000, 30000, (9, 14)).astype(np.int16))
    scaled.header["BSCALE"] = 2.0
    scaled.header["BZERO"] = 100.0
    scaled.writeto(os.path.join(OUT, "read_i16_scaled.fits"), overwrite=True)
    write("read_i32.fits", rng.integers(-2**31, 2**31 - 1, (7, 9), dtype=np.int32))
    write("read_f32.fits", (rng.standard_normal((8, 10)) * 1e4).astype(np.float32))
    write("read_f64.fits", rng.standard_normal((6, 5)) * 1e6)


    # --- a header of several blocks with awkward cards
    h = fits.Header()
    h["OBJECT"] = "It's M31 / Andromeda"
    h["OBSERVER"] = ("A. Person", "name / affiliation")
    h["CDELT1"] = (-0.0002, "deg/pix")
    h["FOCALLEN"] = (1200.0, "mm")
    h["FOCALRAT"] = (8.0, "focal ratio")
    h["EXPTIME"] = (30.0, "s")
    h["PEDESTAL"] = -100.0
    h["DATAMAX"] = 65535.0
    h["MYFLAG"] = True
    h["MYCOUNT"] = 42
    h["MYTEXT"] = "a/b 'quoted' text"
    h["DATE-OBS"] = "2020-01-15T12:34:56.789"
    for i in range(60):
        h.add_comment(f"comment {i} with a / slash")
    for i in range(50):
        h.add_history(f"step {i}: a/b = c")
    write("header_cards.fits", np.zeros((4, 3), dtype=np.uint16), header=h)
    expected.append(("header_cards.fits", "date", days("2020-01-15T12:34:56.789") + 15.0 / 86400))

    # --- dates
    dates = [
        ("date_frac.fits", [("DATE-OBS", "2021-06-30T23:59:59.9876")], "2021-06-30T23:59:59.9876"),
        ("date_only.fits", [("DATE-OBS", "2019-02-03"), ("TIME-OBS", "04:05:06.25")], "2019-02-03T04:05:06.25"),
        ("date_datetime.fits", [("DATE", "2022-07-08T09:10:11.5")], "2022-07-08T09:10:11.5"),
        ("date_date_ut.fits", [("DATE", "2018-11-12"), ("UT", "13:14:15")], "2018-11-12T13:14:15"),
    ]
    for name, cards, iso in dates:
        hdr = fits.Header()
        for k, v in cards:
            hdr[k] = v
        write(name, np.zeros((2, 2), dtype=np.uint16), header=hdr)
        expected.append((name, "date", days(iso)))
    # A trailing Z, written verbatim (astropy takes it as UTC too).
    write("date_z.fits", np.zeros((2, 2), dtype=np.uint16),
          raw_cards=["DATE-OBS= '2023-03-04T05:06:07.125Z'"])
    expected.append(("date_z.fits", "date", days("2023-03-04T05:06:07.125")))

    # --- statistics of read_u16.fits
    expected.append(("read_u16.fits", "mean", float(np.mean(u16.astype(np.float64)))))
    expected.append(("read_u16.fits", "std", float(np.std(u16.astype(np.float64), ddof=1))))

    # --- calibration: bias (unscaled, nominal 0.001 s), dark scaled by the
    # exposures, flat normalised to its median; pedestal 100 per subtraction;
    # each step stored in the image's depth.
    rows, cols = 12, 17
    image = rng.integers(500, 60000, (rows, cols)).astype(np.float64)
    bias = rng.integers(0, 400, (rows, cols)).astype(np.float64)
    dark = rng.integers(0, 900, (rows, cols)).astype(np.float64)
    flat = rng.integers(20000, 40000, (rows, cols)).astype(np.float64)
    image[0, 0] = 50      # 50 - bias - 2 dark + 200 below 0: stored as 0
    bias[0, 0] = 300
    image[0, 1] = 65000   # beyond the range after the flat
    flat[0, 1] = 20000
    exp_image, exp_bias, exp_dark = 60.0, 0.001, 30.0

    def store16(v):
        v = np.rint(v)
        v = np.where(v > 65535, 65500, v)
        return np.where(v < 0, 0, v)

    def flat16(v, f):
        v = np.where(f == 0, 65535, v / np.where(f == 0, 1, f))
        v = np.clip(v, 0, 65535)
        return np.rint(v)

    normflat = flat / np.median(flat)
    r16 = store16(image - bias + 100)
    r16 = store16(r16 - dark * (exp_image / exp_dark) + 100)
    r16 = flat16(r16, normflat)

    def frame(name, data, exposure, dtype):
        write(name, data.astype(dtype), EXPTIME=exposure)

    frame("calib_image16.fits", image, exp_image, np.uint16)
    frame("calib_bias16.fits", bias, exp_bias, np.uint16)
    frame("calib_dark16.fits", dark, exp_dark, np.uint16)
    frame("calib_flat16.fits", flat, 1.0, np.uint16)
    write("calib_expected16.fits", r16)

    fimage = (image + 0.25).astype(np.float32)
    f = fimage.astype(np.float64)
    f = (f - bias + 100).astype(np.float32).astype(np.float64)
    f = (f - dark * (exp_image / exp_dark) + 100).astype(np.float32).astype(np.float64)
    f = np.clip(f / normflat, 0, 3.4e38).astype(np.float32).astype(np.float64)
    write("calib_imagef32.fits", fimage, EXPTIME=exp_image)
    write("calib_expectedf32.fits", f)

    write("flat_ratios.fits", np.array([[1000, 2000, 3000]], dtype=np.uint16))

    # --- floating-point data with BSCALE and BZERO: the stored values as
    # they are, the two cards put in verbatim (astropy would rescale). A
    # generator of their own keeps the files above as they were.
    srng = np.random.default_rng(20261213)

    def scaled_float(name, stored, bscale, bzero):
        write(name, stored, raw_cards=[f"BSCALE  = {bscale:>20}", f"BZERO   = {bzero:>20}"])
        with fits.open(os.path.join(OUT, name)) as f:
            physical = f[0].data.astype(np.float64)
        want = stored.astype(np.float64) * float(bscale) + float(bzero)
        # astropy scales singles in single precision: close, not exact.
        assert np.allclose(physical, want, rtol=1e-6, atol=1e-6 * abs(float(bzero))), name

    scaled_float("read_f32_scaled.fits", (srng.standard_normal((9, 11)) * 1e4).astype(np.float32), "0.01", "-20.25")
    scaled_float("read_f32_scaled_neg.fits", (srng.standard_normal((5, 8)) * 300).astype(np.float32), "-3.5", "1.0E4")
    # Doubles whose physical value, divided back, misses the stored value by
    # the last bit: a writer must store a neighbour for them to read back.
    s64, z64 = 0.1, 0.3
    hard = []
    while len(hard) < 12:
        r = srng.standard_normal() * 1e6
        v = r * s64 + z64
        if ((v - z64) / s64) * s64 + z64 != v:
            hard.append(r)
    f64 = srng.standard_normal((7, 6)) * 1e6
    f64.reshape(-1)[:3 * len(hard):3] = hard
    scaled_float("read_f64_scaled.fits", f64, "0.1", "0.3")

    with open(os.path.join(OUT, "expected.csv"), "w") as out:
        out.write("# file,quantity,value (dates: days since 1899-12-30 from astropy.time)\n")
        for name, what, value in expected:
            out.write(f"{name},{what},{value!r}\n")


if __name__ == "__main__":
    sys.exit(main())
