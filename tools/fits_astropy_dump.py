#!/usr/bin/python3
"""Prints what astropy reads from FITS files, for the image tests.

For each file given: "FILE <path>", "VERIFY ok" when astropy's strict check
passes (else "VERIFY <reason>"), one line "KEY <keyword>\t<repr of value>"
per card with a value, "COUNT COMMENT <n>" and "COUNT HISTORY <n>", the
shape as "SHAPE <rows> <cols>", and the stored values (BZERO and BSCALE
not applied) as "RAW <row> <col> <repr>".

Run with Debian's python3 (python3-astropy).
"""
import sys
import warnings

from astropy.io import fits


def dump(path):
    print("FILE", path)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        try:
            with fits.open(path, do_not_scale_image_data=True) as hdul:
                hdul.verify("exception")
            print("VERIFY ok")
        except Exception as e:  # noqa: BLE001 - any complaint fails the check
            print("VERIFY", str(e).replace("\n", " "))
    with fits.open(path, do_not_scale_image_data=True) as hdul:
        hdu = hdul[0]
        for card in hdu.header.cards:
            if card.keyword in ("COMMENT", "HISTORY", ""):
                continue
            print(f"KEY {card.keyword}\t{card.value!r}")
        print("COUNT COMMENT", len(hdu.header.get("COMMENT", [])))
        print("COUNT HISTORY", len(hdu.header.get("HISTORY", [])))
        data = hdu.data
        print("SHAPE", data.shape[0], data.shape[1])
        for r in range(data.shape[0]):
            for c in range(data.shape[1]):
                print("RAW", r, c, repr(data[r, c].item()))


for p in sys.argv[1:]:
    dump(p)
