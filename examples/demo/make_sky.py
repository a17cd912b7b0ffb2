#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the demo's six 64 x 64 sky faces (sky_px.png ... sky_nz.png) into data/.

The sides run from a warm horizon up to a deep blue, the top is the deep
blue, the bottom a dark ground. Plain Python: zlib builds the PNG stream.
"""
import os
import struct
import zlib

SIZE = 64
HORIZON = (236, 196, 150)
SKY = (52, 96, 168)
ZENITH = (30, 58, 120)
GROUND = (46, 40, 36)


def mix(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def side(x, y):
    # Row 0 is the top of a side face; the horizon sits on the middle row.
    t = y / (SIZE - 1)
    if t < 0.5:
        return mix(ZENITH, SKY, t * 2.0) if t < 0.25 else mix(SKY, HORIZON, (t - 0.25) * 4.0)
    return mix(HORIZON, GROUND, min(1.0, (t - 0.5) * 6.0))


def png(path, pixel):
    rows = b"".join(b"\0" + bytes(c for x in range(SIZE) for c in pixel(x, y)) for y in range(SIZE))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
    for name in ("px", "nx", "pz", "nz"):
        png(os.path.join(out, "sky_%s.png" % name), side)
    png(os.path.join(out, "sky_py.png"), lambda x, y: ZENITH)
    png(os.path.join(out, "sky_ny.png"), lambda x, y: GROUND)


if __name__ == "__main__":
    main()
