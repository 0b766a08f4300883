#!/usr/bin/env python3
"""Draws the three layers of the radio-button glyph as 26 x 26 PNG masks.

Each picture is white; only its alpha channel carries the shape, as the
coverage of the pixel by the shape (4 x 4 samples per pixel):
  rzcommon_radiobkgnd.png      a filled disc over the whole picture
  rzcommon_radioframe.png      a ring of the same outer size, 4 pixels wide
  rzcommon_radiocheckmark.png  a dot in the centre, 11 pixels across
The glyph is drawn at half this size, so the ring shows about two pixels
wide. Usage: tools/gen_radio_masks.py [output folder]
"""
import math
import os
import struct
import sys
import zlib

SIZE = 26
CENTRE = SIZE / 2.0
SAMPLES = 4


def coverage(inside):
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            hits = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    px = x + (sx + 0.5) / SAMPLES - CENTRE
                    py = y + (sy + 0.5) / SAMPLES - CENTRE
                    if inside(math.hypot(px, py)):
                        hits += 1
            row.append(round(255 * hits / (SAMPLES * SAMPLES)))
        rows.append(row)
    return rows


def png(alpha_rows):
    raw = b"".join(b"\x00" + b"".join(bytes((255, 255, 255, a)) for a in row) for row in alpha_rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "controls", "panels", "resources")
    os.makedirs(folder, exist_ok=True)
    outer = SIZE / 2.0
    layers = {
        "rzcommon_radiobkgnd": lambda r: r <= outer,
        "rzcommon_radioframe": lambda r: outer - 4.0 <= r <= outer,
        "rzcommon_radiocheckmark": lambda r: r <= 5.5,
    }
    for name, inside in layers.items():
        with open(os.path.join(folder, name + ".png"), "wb") as f:
            f.write(png(coverage(inside)))


if __name__ == "__main__":
    main()
