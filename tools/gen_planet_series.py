#!/usr/bin/python3
"""Writes astro/solarsystem/planet_series_terms.h: the truncated heliocentric
series (ecliptic and equinox of date) of Mercury to Neptune.

Source: the complete series of Debian's python3-pymeeus (amplitudes in units of
1e-8 rad or AU, phases in rad, frequencies in rad per Julian millennium). For
each planet, coordinate and power of t we keep the given number of terms of
largest amplitude and check the smallest kept amplitude against the expected
figure, so a different or changed source stops the script instead of silently
giving other tables.

Usage: tools/gen_planet_series.py [output]   (default: the path above)
"""
import os
import sys
from decimal import ROUND_HALF_EVEN, Decimal

import pymeeus.Mercury
import pymeeus.Venus
import pymeeus.Mars
import pymeeus.Jupiter
import pymeeus.Saturn
import pymeeus.Uranus
import pymeeus.Neptune

# planet: {coordinate: [(count, smallest kept amplitude) for t^0 .. t^5]}
KEPT = {
    "Mercury": {
        "L": [(38, 1.0642e-6), (16, 2.7295e-7), (10, 1.1861e-7), (8, 2.556e-8), (6, 6.45e-9), (1, 8.77e-9)],
        "B": [(14, 1.0045e-6), (11, 2.6133e-7), (9, 6.927e-8), (7, 1.732e-8), (2, 1.023e-8), (0, 0)],
        "R": [(13, 1.0014e-6), (8, 3.9202e-7), (7, 1.2793e-7), (5, 1.981e-8), (0, 0), (0, 0)],
    },
    "Venus": {
        "L": [(24, 1.0555e-6), (12, 2.5056e-7), (8, 6.014e-8), (3, 2.6023e-7), (3, 1.714e-8), (1, 8.74e-9)],
        "B": [(9, 1.0797e-6), (4, 1.9659e-6), (4, 2.6945e-7), (4, 2.526e-8), (1, 1.4102e-7), (0, 0)],
        "R": [(12, 1.1947e-6), (3, 2.34e-6), (3, 1.3059e-7), (1, 4.9582e-7), (1, 5.73e-9), (0, 0)],
    },
    "Mars": {
        "L": [(69, 1.0009e-6), (46, 2.6554e-7), (33, 6.311e-8), (12, 3.134e-8), (8, 7.76e-9), (2, 7.1e-9)],
        "B": [(16, 1.3932e-6), (9, 2.6171e-7), (7, 7.985e-8), (4, 2.73e-8), (3, 7.44e-9), (0, 0)],
        "R": [(45, 1.6353e-6), (27, 3.8953e-7), (11, 9.95e-8), (6, 3.477e-8), (4, 1.532e-8), (0, 0)],
    },
    "Jupiter": {
        "L": [(64, 1.059e-6), (61, 2.5195e-7), (57, 6.285e-8), (39, 2.279e-8), (19, 1.086e-8), (5, 8.45e-9)],
        "B": [(26, 1.0242e-6), (22, 3.1975e-7), (14, 6.078e-8), (9, 2.798e-8), (6, 1.322e-8), (1, 1.445e-8)],
        "R": [(46, 5.4222e-6), (43, 1.3208e-6), (36, 3.9833e-7), (28, 9.301e-8), (15, 2.562e-8), (7, 1.59e-8)],
    },
    "Saturn": {
        "L": [(90, 1.0063e-6), (79, 2.6493e-7), (63, 6.082e-8), (48, 2.018e-8), (22, 2.225e-8), (8, 2.861e-8)],
        "B": [(34, 1.1422e-6), (32, 2.7128e-7), (29, 6.192e-8), (21, 2.173e-8), (12, 1.075e-8), (2, 1.014e-8)],
        "R": [(44, 2.0245e-5), (38, 5.0289e-6), (32, 1.3197e-6), (28, 3.2243e-7), (23, 8.36e-8), (18, 2.028e-8)],
    },
    "Uranus": {
        "L": [(91, 1.0328e-6), (57, 2.5373e-7), (35, 6.003e-8), (18, 2.156e-8), (4, 1.217e-8), (0, 0)],
        "B": [(28, 1.0205e-6), (20, 2.6222e-7), (11, 8.299e-8), (4, 3.361e-8), (1, 5.719e-8), (0, 0)],
        "R": [(59, 2.1826e-5), (35, 5.2779e-6), (18, 1.2883e-6), (10, 3.2081e-7), (2, 9.887e-8), (0, 0)],
    },
    "Neptune": {
        "L": [(38, 1.0182e-6), (18, 2.5507e-7), (7, 7.333e-8), (4, 1.1547e-7), (1, 1.14e-6), (0, 0)],
        "B": [(17, 1.4045e-6), (13, 2.6399e-7), (6, 6.472e-8), (4, 2.029e-8), (1, 5.728e-8), (0, 0)],
        "R": [(32, 2.0873e-5), (15, 5.6079e-6), (5, 1.2714e-6), (1, 1.663e-6), (0, 0), (0, 0)],
    },
}

SOURCES = {
    "Mercury": pymeeus.Mercury, "Venus": pymeeus.Venus, "Mars": pymeeus.Mars,
    "Jupiter": pymeeus.Jupiter, "Saturn": pymeeus.Saturn,
    "Uranus": pymeeus.Uranus, "Neptune": pymeeus.Neptune,
}
TOTAL_TERMS = 2226
# Amplitudes, phases and frequencies are kept to 11 significant digits, the
# precision of the published theory's tables.
SIGNIFICANT_DIGITS = 11


def fail(msg):
    sys.exit("gen_planet_series: " + msg)


def decimal_text(d):
    """Shortest exact decimal text of a Decimal, as a C++ double literal."""
    s = format(d.normalize(), "f")
    if "." not in s:
        s += ".0"
    return s


def select(planet, coord, power, rows, count, smallest):
    """The `count` terms of largest amplitude, in decreasing amplitude."""
    if count == 0:
        return []
    if len(rows) < count:
        fail(f"{planet} {coord}{power}: source has {len(rows)} terms, need {count}")
    order = sorted(range(len(rows)), key=lambda i: (-abs(rows[i][0]), i))
    kept = [rows[i] for i in order[:count]]
    last = abs(kept[-1][0]) * 1e-8
    if abs(last - smallest) > 0.5e-4 * smallest + 1e-12:
        fail(f"{planet} {coord}{power}: smallest kept amplitude {last:.5g}, expected {smallest:.5g}")
    if len(rows) > count and abs(rows[order[count]][0]) == abs(kept[-1][0]):
        fail(f"{planet} {coord}{power}: tie at the truncation boundary")
    return kept


def significant(d, digits=SIGNIFICANT_DIGITS):
    """d rounded to the given number of significant digits."""
    if d == 0:
        return d
    exponent = d.adjusted() - digits + 1
    return d.quantize(Decimal(1).scaleb(exponent), rounding=ROUND_HALF_EVEN)


def term_text(row):
    a = significant(Decimal(repr(row[0])) * Decimal("1e-8"))
    b = significant(Decimal(repr(row[1])))
    c = significant(Decimal(repr(row[2])))
    return "{%s, %s, %s}" % (decimal_text(a), decimal_text(b), decimal_text(c))


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else os.path.normpath(os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "astro", "solarsystem", "planet_series_terms.h"))
    out = []
    out.append("#pragma once")
    out.append("// Generated by tools/gen_planet_series.py from the complete heliocentric")
    out.append("// series (ecliptic and equinox of date) of Debian's python3-pymeeus. Do not edit.")
    out.append("// Each series keeps its terms of largest amplitude, in decreasing amplitude;")
    out.append("// a term {A, B, C} is A*cos(B + C*t), t in Julian millennia from J2000,")
    out.append("// A, B and C to 11 significant digits.")
    out.append("")
    out.append('#include "astro/solarsystem/planet_series_eval.h"')
    out.append("")
    out.append("namespace vxl::solarsystem_detail {")
    total = 0
    for planet, coords in KEPT.items():
        mod = SOURCES[planet]
        for coord, spec in coords.items():
            series = getattr(mod, "VSOP87_" + coord)
            names = []
            for power, (count, smallest) in enumerate(spec):
                rows = series[power] if power < len(series) else []
                kept = select(planet, coord, power, rows, count, smallest)
                total += len(kept)
                if not kept:
                    names.append(None)
                    continue
                name = f"k{planet}{coord}{power}"
                names.append(name)
                out.append("")
                out.append(f"inline constexpr VsopTerm {name}[{len(kept)}] = {{")
                for row in kept:
                    out.append("    " + term_text(row) + ",")
                out.append("};")
            spans = ", ".join(f"TermSpan({n})" if n else "TermSpan()" for n in names)
            out.append("")
            out.append(f"inline constexpr VsopSeries k{planet}{coord}{{{{{spans}}}}};")
    out.append("")
    out.append("}  // namespace vxl::solarsystem_detail")
    if total != TOTAL_TERMS:
        fail(f"kept {total} terms in all, expected {TOTAL_TERMS}")
    with open(out_path, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(out) + "\n")
    print(f"wrote {out_path}: {total} terms")


if __name__ == "__main__":
    main()
