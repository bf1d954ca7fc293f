#!/usr/bin/python3
"""Draws the program's two icons as 16-colour PNG files.

    draw-icons.py OUTPUT_DIR

writes app-32.png, app-16.png (icon 128: a dark map with cyan rings and yellow dots)
and idle-32.png, idle-16.png (icon 134: the same, crossed out by a red X).

Every pixel is decided from its centre in the unit square, so the 16-pixel pictures are
drawn at their own size instead of being scaled down from the 32-pixel ones; widths that
would fall below one pixel are held at one. The output depends on nothing but this file:
the same script always gives the same bytes.
"""
import math
import struct
import sys
import zlib

PALETTE = [
    (0, 0, 0),        # 0 frame
    (12, 28, 58),     # 1 sea
    (6, 16, 38),      # 2 deep sea
    (28, 62, 40),     # 3 lowland
    (58, 78, 40),     # 4 upland
    (86, 98, 58),     # 5 hills
    (38, 56, 92),     # 6 graticule
    (46, 96, 78),     # 7 coast
    (0, 255, 255),    # 8 ring
    (0, 128, 150),    # 9 ring edge
    (255, 232, 0),    # 10 dot
    (150, 116, 0),    # 11 dot edge
    (230, 24, 24),    # 12 cross
    (110, 0, 0),      # 13 cross edge
    (255, 255, 255),  # 14 dot highlight
    (96, 96, 96),     # 15 unused grey, keeps the table at 16
]

# Ring centres and radii, dots, all in the unit square.
RINGS = [((0.42, 0.47), 0.17), ((0.42, 0.47), 0.31)]
DOTS = [(0.42, 0.47), (0.70, 0.24), (0.24, 0.76), (0.78, 0.70), (0.20, 0.26)]


def noise(x, y):
    """Smooth value noise from a fixed lattice: the coastlines of the map."""
    def lattice(ix, iy):
        h = (ix * 374761393 + iy * 668265263) & 0xFFFFFFFF
        h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
        return (h & 0xFFFF) / 65535.0

    def smooth(t):
        return t * t * (3 - 2 * t)

    total, scale, weight = 0.0, 4.0, 1.0
    for _ in range(3):
        gx, gy = x * scale, y * scale
        ix, iy = math.floor(gx), math.floor(gy)
        fx, fy = smooth(gx - ix), smooth(gy - iy)
        top = lattice(ix, iy) * (1 - fx) + lattice(ix + 1, iy) * fx
        bottom = lattice(ix, iy + 1) * (1 - fx) + lattice(ix + 1, iy + 1) * fx
        total += weight * (top * (1 - fy) + bottom * fy)
        scale, weight = scale * 2, weight / 2
    return total / 1.75


def map_colour(x, y, size):
    height = noise(x, y)
    if height > 0.68:
        return 5
    if height > 0.62:
        return 4
    if height > 0.565:
        return 3
    if height > 0.54:
        return 7
    grid = 1.0 / 4
    line = 0.5 / size
    if abs((x + grid / 2) % grid - grid / 2) < line or abs((y + grid / 2) % grid - grid / 2) < line:
        return 6
    return 2 if height < 0.40 else 1


def pixel(px, py, size, crossed):
    x, y = (px + 0.5) / size, (py + 0.5) / size
    if px in (0, size - 1) or py in (0, size - 1):
        return 0
    one = 1.0 / size
    if crossed:
        # Two diagonals, about 3 pixels wide at 32 and 2 at 16, with a dark rim.
        distance = min(abs(x - y), abs(x + y - 1)) / math.sqrt(2)
        core = max(0.035, one * 0.7)
        if distance < core:
            return 12
        if distance < core + one * 0.5:
            return 13
    for dx, dy in DOTS:
        distance = math.hypot(x - dx, y - dy)
        radius = max(0.045, one)
        if distance < radius * 0.5 and size >= 32:
            return 14
        if distance < radius:
            return 10
        if distance < radius + one * 0.7:
            return 11
    for (cx, cy), radius in RINGS:
        offset = abs(math.hypot(x - cx, y - cy) - radius)
        if offset < max(0.02, one * 0.55):
            return 8
        if offset < max(0.02, one * 0.55) + one * 0.6:
            return 9
    return map_colour(x, y, size)


def png(size, crossed):
    rows = b""
    for py in range(size):
        indices = [pixel(px, py, size, crossed) for px in range(size)]
        packed = bytes((indices[i] << 4) | indices[i + 1] for i in range(0, size, 2))
        rows += b"\0" + packed

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 4, 3, 0, 0, 0)  # 4-bit palette image
    palette = b"".join(bytes(colour) for colour in PALETTE)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"PLTE", palette)
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: draw-icons.py OUTPUT_DIR")
    for name, crossed in (("app", False), ("idle", True)):
        for size in (32, 16):
            with open(f"{sys.argv[1]}/{name}-{size}.png", "wb") as out:
                out.write(png(size, crossed))


if __name__ == "__main__":
    main()
