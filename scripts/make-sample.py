#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws samples/sample.png: a small, colourful landscape made from nothing but
arithmetic, so the sample is ours to ship. Python 3 standard library only.

    scripts/make-sample.py [OUTPUT]    (default: samples/sample.png beside this script)
"""
import math
import os
import struct
import sys
import zlib

WIDTH, HEIGHT = 960, 640


def noise(x, y, seed):
    """A repeatable value in 0..1 for a pixel: a small integer hash, no randomness."""
    n = (x * 374761393 + y * 668265263 + seed * 144665) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((n ^ (n >> 16)) & 0xFFFF) / 65535.0


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def ridge(x, base, scale, seed):
    """Height of a mountain ridge at column x: a few sines of different widths."""
    return base - scale * (0.55 * math.sin(x / 97.0 + seed) + 0.3 * math.sin(x / 41.0 + 2 * seed)
                           + 0.15 * math.sin(x / 13.0 + 3 * seed))


def sky(x, y):
    t = y / (HEIGHT * 0.62)
    colour = mix((40, 70, 170), (250, 160, 80), min(1.0, t))
    dx, dy = x - 700, y - 250
    glow = math.exp(-(dx * dx + dy * dy) / 9000.0)
    colour = mix(colour, (255, 235, 120), min(1.0, glow * 1.6))
    if dx * dx + dy * dy < 52 * 52:
        colour = (255, 245, 170)
    return colour


def pixel(x, y, ridges, shore):
    far, near, hill = ridges
    grain = noise(x, y, 7) - 0.5
    if y < far:
        colour = sky(x, y)
    elif y < near:
        colour = mix((120, 90, 160), (80, 60, 120), (y - far) / 120.0)
    elif y < hill:
        colour = mix((60, 110, 70), (30, 80, 40), min(1.0, (y - near) / 90.0))
    elif y < shore:
        # meadow with flowers
        colour = mix((110, 170, 50), (60, 130, 30), (y - hill) / max(1.0, shore - hill))
        flower = noise(x // 3, y // 3, 11)
        if flower > 0.985:
            colour = (230, 30, 40)
        elif flower > 0.97:
            colour = (250, 220, 40)
        elif flower > 0.962:
            colour = (240, 240, 250)
    else:
        # lake mirroring the sky, with ripples
        # lake mirroring the sky: the horizon at the shore, the zenith at the bottom
        mirror = int((HEIGHT - 1 - y) / (HEIGHT - shore) * HEIGHT * 0.45)
        ripple = int(6 * math.sin(y * 0.9 + x * 0.05))
        colour = mix(sky(min(WIDTH - 1, max(0, x + ripple)), mirror), (20, 70, 150), 0.4)
    if not hill <= y < shore:
        grain = 0  # texture on the meadow only: keeps the file small
    return tuple(max(0, min(255, int(c + grain * 24))) for c in colour)


def draw():
    shore = int(HEIGHT * 0.78)
    rows = []
    for y in range(HEIGHT):
        row = bytearray()
        for x in range(WIDTH):
            ridges = (ridge(x, HEIGHT * 0.45, 60, 1.3), ridge(x, HEIGHT * 0.58, 45, 4.1),
                      ridge(x, HEIGHT * 0.68, 25, 2.2))
            row.extend(pixel(x, y, ridges, shore))
        rows.append(sub_filter(row))
    return b"".join(rows)


def sub_filter(row):
    """PNG filter 1 (Sub): each byte minus the same channel of the pixel to its left."""
    out = bytearray([1]) + row
    for i in range(len(row) - 1, 2, -1):
        out[i + 1] = (row[i] - row[i - 3]) & 0xFF
    return bytes(out)


def png(raw):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "samples", "sample.png")
    with open(output, "wb") as out:
        out.write(png(draw()))


if __name__ == "__main__":
    main()
