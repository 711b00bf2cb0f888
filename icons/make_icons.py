#!/usr/bin/env python3
"""Draws the product icon, a white letter Q with a quill-nib tail on an indigo rounded square,
and writes every icon file of icons/: the raw 32 by 32 RGBA default window icon and the
packaging icons (PNG, ICNS and ICO). Run it from anywhere; it writes beside itself."""

import math
import struct
import zlib
from pathlib import Path

HERE = Path(__file__).resolve().parent
SUPERSAMPLE = 4


def coverage(x, y):
    """The colour at (x, y) in the unit square: (r, g, b, a), each 0 to 1."""
    # Rounded square background.
    radius = 0.22
    cx, cy = min(max(x, radius), 1 - radius), min(max(y, radius), 1 - radius)
    if (x - cx) ** 2 + (y - cy) ** 2 > radius ** 2:
        return (0.0, 0.0, 0.0, 0.0)
    shade = 0.75 + 0.25 * (1 - y)
    background = (0.24 * shade, 0.20 * shade, 0.62 * shade, 1.0)
    # The Q: a ring ...
    distance = math.hypot(x - 0.47, y - 0.47)
    ring = 0.20 <= distance <= 0.31
    # ... and a tail shaped like a quill nib, running down to the right.
    u, v = (x - 0.56) * 0.7071 + (y - 0.56) * 0.7071, -(x - 0.56) * 0.7071 + (y - 0.56) * 0.7071
    tail = 0 <= u <= 0.34 and abs(v) <= 0.075 * (1 - u / 0.34) + 0.01
    if ring or tail:
        return (1.0, 0.97, 0.90, 1.0)
    return background


def render(size):
    pixels = bytearray()
    for row in range(size):
        for column in range(size):
            total = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    r, g, b, a = coverage((column + (sx + 0.5) / SUPERSAMPLE) / size,
                                          (row + (sy + 0.5) / SUPERSAMPLE) / size)
                    total = [total[0] + r * a, total[1] + g * a, total[2] + b * a, total[3] + a]
            samples = SUPERSAMPLE * SUPERSAMPLE
            alpha = total[3] / samples
            if alpha == 0:
                pixels += bytes(4)
            else:
                pixels += bytes(round(255 * channel / total[3]) for channel in total[:3])
                pixels.append(round(255 * alpha))
    return bytes(pixels)


def png(size, rgba):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\0" + rgba[row * size * 4:(row + 1) * size * 4] for row in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


def icns(images):
    kinds = {32: b"ic11", 128: b"ic07", 256: b"ic08"}
    body = b"".join(kinds[size] + struct.pack(">I", len(data) + 8) + data for size, data in images)
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def ico(images):
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, bodies = b"", b""
    for size, data in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        bodies += data
        offset += len(data)
    return header + entries + bodies


def main():
    sizes = {size: render(size) for size in (32, 128, 256)}
    (HERE / "default-window-icon.rgba").write_bytes(sizes[32])
    pngs = {size: png(size, rgba) for size, rgba in sizes.items()}
    (HERE / "32x32.png").write_bytes(pngs[32])
    (HERE / "128x128.png").write_bytes(pngs[128])
    (HERE / "128x128@2x.png").write_bytes(pngs[256])
    (HERE / "icon.icns").write_bytes(icns([(size, pngs[size]) for size in (32, 128, 256)]))
    (HERE / "icon.ico").write_bytes(ico([(size, pngs[size]) for size in (32, 128, 256)]))


if __name__ == "__main__":
    main()
