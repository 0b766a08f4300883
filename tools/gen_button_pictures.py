#!/usr/bin/env python3
"""Draws the stock pictures of the bitmap buttons as 32-bit PNG files.

Each kind has an 18 x 18 picture and a 36 x 36 one ("_20x"), drawn from the
same shapes in a unit square: every shape is a coverage test sampled 4 x 4
times per pixel, layered front over back with its alpha. A darker, slightly
wider copy of each stroke is laid under it so the pictures stand out on a
light button face.

  ok, yes       green check mark
  cancel        red diagonal cross
  help          blue question mark
  no            red circle with a slash
  close         blue arrow entering a door panel
  abort, ignore white cross on a red disc
  retry         two blue circling arrows
  all           two green check marks

Usage: tools/gen_button_pictures.py [output folder]
(default: controls/panels/resources beside this script's folder)
"""
import math
import os
import struct
import sys
import zlib

SAMPLES = 4

GREEN = (0x1E, 0xA0, 0x32)
DARK_GREEN = (0x0B, 0x5E, 0x18)
RED = (0xD8, 0x20, 0x20)
DARK_RED = (0x80, 0x0A, 0x0A)
BLUE = (0x1C, 0x5C, 0xD0)
DARK_BLUE = (0x0C, 0x2C, 0x78)
WHITE = (0xFF, 0xFF, 0xFF)
DOOR = (0x9C, 0x6B, 0x3A)
DARK_DOOR = (0x5A, 0x3A, 0x1C)


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def stroke(points, width):
    def inside(x, y):
        return any(seg_dist(x, y, *points[i], *points[i + 1]) <= width / 2
                   for i in range(len(points) - 1))
    return inside


def disc(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) <= r


def ring(cx, cy, r1, r2, start=None, end=None):
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if not r1 <= d <= r2:
            return False
        if start is None:
            return True
        a = math.degrees(math.atan2(cy - y, x - cx)) % 360
        return (a - start) % 360 <= (end - start) % 360
    return inside


def polygon(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def rect(x1, y1, x2, y2):
    return lambda x, y: x1 <= x <= x2 and y1 <= y <= y2


def outlined_stroke(points, width, colour, dark):
    return [(stroke(points, width + 0.09), dark), (stroke(points, width), colour)]


def check(dx=0.0, dy=0.0, scale=1.0):
    pts = [(0.14, 0.52), (0.40, 0.78), (0.88, 0.22)]
    pts = [(dx + 0.5 + (x - 0.5) * scale, dy + 0.5 + (y - 0.5) * scale) for x, y in pts]
    return outlined_stroke(pts, 0.17 * scale, GREEN, DARK_GREEN)


def cross(colour, dark, r=0.33, width=0.17):
    a, b = 0.5 - r, 0.5 + r
    return (outlined_stroke([(a, a), (b, b)], width, colour, dark) +
            outlined_stroke([(a, b), (b, a)], width, colour, dark))


def circling_arrow(start, end, head_angle, turn):
    layers = [(ring(0.5, 0.5, 0.22, 0.40, start, end), DARK_BLUE),
              (ring(0.5, 0.5, 0.255, 0.365, start, end), BLUE)]
    a = math.radians(head_angle)
    cx, cy = 0.5 + 0.31 * math.cos(a), 0.5 - 0.31 * math.sin(a)
    # The head points along the circle in the direction of turning.
    tx, ty = -math.sin(a) * turn, -math.cos(a) * turn
    nx, ny = math.cos(a), -math.sin(a)
    tip = (cx + tx * 0.2, cy + ty * 0.2)
    left = (cx + nx * 0.2, cy + ny * 0.2)
    right = (cx - nx * 0.2, cy - ny * 0.2)
    layers += [(polygon([tip, left, right]), BLUE)]
    return layers


PICTURES = {
    "ok": check(),
    "yes": check(),
    "cancel": cross(RED, DARK_RED),
    "help": (
        [(ring(0.5, 0.34, 0.12, 0.27, 300, 165), DARK_BLUE),
         (ring(0.5, 0.34, 0.155, 0.235, 305, 160), BLUE)] +
        outlined_stroke([(0.63, 0.46), (0.5, 0.56), (0.5, 0.66)], 0.14, BLUE, DARK_BLUE) +
        [(disc(0.5, 0.85, 0.11), DARK_BLUE), (disc(0.5, 0.85, 0.075), BLUE)]),
    "no": ([(ring(0.5, 0.5, 0.28, 0.46), DARK_RED), (ring(0.5, 0.5, 0.31, 0.43), RED)] +
           outlined_stroke([(0.28, 0.28), (0.72, 0.72)], 0.13, RED, DARK_RED)),
    "close": (
        [(rect(0.56, 0.06, 0.94, 0.94), DARK_DOOR), (rect(0.61, 0.11, 0.89, 0.89), DOOR),
         (disc(0.67, 0.52, 0.04), DARK_DOOR)] +
        outlined_stroke([(0.06, 0.5), (0.42, 0.5)], 0.16, BLUE, DARK_BLUE) +
        [(polygon([(0.62, 0.5), (0.36, 0.25), (0.36, 0.75)]), DARK_BLUE),
         (polygon([(0.56, 0.5), (0.395, 0.335), (0.395, 0.665)]), BLUE)]),
    "abort": [(disc(0.5, 0.5, 0.47), DARK_RED), (disc(0.5, 0.5, 0.43), RED)] + [
        (stroke([(0.31, 0.31), (0.69, 0.69)], 0.15), WHITE),
        (stroke([(0.31, 0.69), (0.69, 0.31)], 0.15), WHITE)],
    "retry": circling_arrow(110, 250, 260, 1) + circling_arrow(290, 70, 80, 1),
    "all": check(-0.10, 0.04, 0.72) + check(0.14, -0.06, 0.72),
}
PICTURES["ignore"] = PICTURES["abort"]


def render(layers, size):
    pixels = [[(0, 0, 0, 0.0)] * size for _ in range(size)]
    for y in range(size):
        for x in range(size):
            r = g = b = 0.0
            a = 0.0
            for inside, colour in layers:
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        u = (x + (sx + 0.5) / SAMPLES) / size
                        v = (y + (sy + 0.5) / SAMPLES) / size
                        hits += inside(u, v)
                cov = hits / (SAMPLES * SAMPLES)
                if cov == 0:
                    continue
                # Straight alpha "over" compositing of the layer on what lies below.
                na = cov + a * (1 - cov)
                r = (colour[0] * cov + r * a * (1 - cov)) / na
                g = (colour[1] * cov + g * a * (1 - cov)) / na
                b = (colour[2] * cov + b * a * (1 - cov)) / na
                a = na
            pixels[y][x] = (r, g, b, a)
    return pixels


def write_png(path, pixels):
    size = len(pixels)
    raw = b"".join(
        b"\x00" + b"".join(struct.pack("BBBB", round(p[0]), round(p[1]), round(p[2]), round(p[3] * 255))
                           for p in row)
        for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "controls", "panels", "resources")
    os.makedirs(folder, exist_ok=True)
    for name, layers in PICTURES.items():
        write_png(os.path.join(folder, "rzcommon_%s.png" % name), render(layers, 18))
        write_png(os.path.join(folder, "rzcommon_%s_20x.png" % name), render(layers, 36))


if __name__ == "__main__":
    main()
