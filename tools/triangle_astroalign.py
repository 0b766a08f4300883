#!/usr/bin/python3
"""Runs astroalign's find_transform on the field pairs of the triangle
matcher's benchmark and prints its success rates beside ours.

    VXL_TRIANGLE_LISTS=/tmp/pairs.jsonl build/bench/bench_triangle_match
    tools/triangle_astroalign.py /tmp/pairs.jsonl

A field counts as matched when find_transform returns a transform; the
transform is then set against the truth on a 5 x 5 grid over the image
(largest distance). Mirrored fields must not be matched within 2 px.
Needs python3-astroalign (tools/install-deps --tools)."""
import json
import math
import sys

import numpy as np
import astroalign


def truth_unmap(t, side, ix, iy, mirrored):
    scale, rot, sx, sy = t
    h = side / 2
    if mirrored:
        ix = side - 1 - ix
    r = math.radians(rot)
    dx, dy = ix - h - sx, iy - h - sy
    return (h + (dx * math.cos(r) + dy * math.sin(r)) / scale,
            h + (-dx * math.sin(r) + dy * math.cos(r)) / scale)


def field_error(rec, transf):
    side = rec["side"]
    worst = 0.0
    for gy in range(5):
        for gx in range(5):
            ix, iy = gx * (side - 1) / 4, gy * (side - 1) / 4
            cx, cy = truth_unmap(rec["truth"], side, ix, iy, rec["mirrored"])
            u, v = transf(np.array([[cx, cy]]))[0]
            worst = max(worst, math.hypot(u - ix, v - iy))
    return worst


def main():
    counts = {False: [0, 0, 0, 0], True: [0, 0, 0, 0]}  # fields, matched, <=0.5, <=2
    with open(sys.argv[1]) as f:
        for line in f:
            rec = json.loads(line)
            c = counts[rec["mirrored"]]
            c[0] += 1
            src = np.array([[p[0], p[1]] for p in rec["chart"]], dtype=float)
            dst = np.array([[p[0], p[1]] for p in rec["stars"]], dtype=float)
            try:
                transf, _ = astroalign.find_transform(src, dst)
            except Exception:
                continue
            c[1] += 1
            e = field_error(rec, transf)
            c[2] += e <= 0.5
            c[3] += e <= 2.0
    for mirrored, (n, m, w05, w2) in counts.items():
        if n == 0:
            continue
        kind = "mirrored" if mirrored else "plain"
        print(f"astroalign {kind}: {n} fields, matched {100 * m / n:.1f} %, "
              f"within 0.5 px {100 * w05 / n:.1f} %, within 2 px {100 * w2 / n:.1f} %")


if __name__ == "__main__":
    main()
