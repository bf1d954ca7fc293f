#!/usr/bin/python3
"""Draws the program's icons.

    draw-icons.py resource|theme OUTPUT_DIR

writes, for the program's resources, app-32.png, app-16.png (icon 128: a dark map with cyan
rings and yellow dots), idle-32.png, idle-16.png (icon 134: the same, crossed out by a red X) and warn-32.png,
warn-16.png (icon 135: the same with a warning mark: the last update failed), each with 16
colours; or, for the desktop's icon theme, app-48.png, app-64.png, app-128.png, app-256.png
and app.svg, the program's picture at those sizes and as a scalable drawing.

Every pixel is decided from its centre in the unit square, so the 16-pixel pictures are
drawn at their own size instead of being scaled down from the 32-pixel ones; widths that
would fall below one pixel are held at one. The larger pictures keep the widths of a
64-pixel one, and their pixels that lie across an edge are sampled 4 x 4 times, giving
smooth edges. The scalable drawing traces the same map's coastlines and uses the same
shapes and widths. The output depends on nothing but this file: the same script always
gives the same bytes.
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

# The map's heights above which each kind of land begins, lowest first, and the height
# below which the sea is deep.
LAND = [(0.54, 7), (0.565, 3), (0.62, 4), (0.68, 5)]
DEEP_SEA = 0.40
GRATICULE = 1.0 / 4

# The warning mark: a triangle in the lower right corner, apex first.
WARNING = [(0.73, 0.40), (0.47, 0.94), (0.99, 0.94)]

# Pictures larger than this keep its widths: their frame, lines and rims grow with them.
DETAIL_SIZE = 64
THEME_SIZES = (48, 64, 128, 256)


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


def map_colour(x, y, one):
    height = noise(x, y)
    for threshold, colour in reversed(LAND):
        if height > threshold:
            return colour
    line = one * 0.5
    half = GRATICULE / 2
    if abs((x + half) % GRATICULE - half) < line or abs((y + half) % GRATICULE - half) < line:
        return 6
    return 2 if height < DEEP_SEA else 1


def ring_core(one):
    return max(0.02, one * 0.55)


def dot_radius(one):
    return max(0.045, one)


def cross_core(one):
    return max(0.035, one * 0.7)


def inside_triangle(x, y, corners, grow):
    """Whether (x, y) lies inside the triangle, or within `grow` outside its edges."""
    for i in range(3):
        (ax, ay), (bx, by) = corners[i], corners[(i + 1) % 3]
        cx, cy = corners[(i + 2) % 3]
        ex, ey = bx - ax, by - ay
        length = math.hypot(ex, ey)
        side = (ex * (y - ay) - ey * (x - ax)) / length
        if (ex * (cy - ay) - ey * (cx - ax)) < 0:
            side = -side
        if side < -grow:
            return False
    return True


def warning_colour(x, y, one):
    """The warning mark's colour at (x, y), None outside it: a yellow triangle with a dark
    rim and an exclamation mark."""
    if not inside_triangle(x, y, WARNING, one * 0.8):
        return None
    if not inside_triangle(x, y, WARNING, 0.0):
        return 0
    (apex_x, apex_y), (_, base_y) = WARNING[0], WARNING[1]
    height = base_y - apex_y
    stem = max(0.03, one * 0.5)
    if abs(x - apex_x) < stem:
        if apex_y + height * 0.36 < y < apex_y + height * 0.70:
            return 0
        if apex_y + height * 0.78 < y < apex_y + height * 0.90:
            return 0
    return 10


def colour_at(x, y, one, picture):
    """The palette index of the picture at (x, y) in the unit square, its widths those of a
    picture whose pixels are `one` wide."""
    if x < one or x > 1 - one or y < one or y > 1 - one:
        return 0
    if picture == "warn":
        mark = warning_colour(x, y, one)
        if mark is not None:
            return mark
    if picture == "idle":
        # Two diagonals, about 3 pixels wide at 32 and 2 at 16, with a dark rim.
        distance = min(abs(x - y), abs(x + y - 1)) / math.sqrt(2)
        core = cross_core(one)
        if distance < core:
            return 12
        if distance < core + one * 0.5:
            return 13
    for dx, dy in DOTS:
        distance = math.hypot(x - dx, y - dy)
        radius = dot_radius(one)
        if distance < radius * 0.5 and one <= 1 / 32:
            return 14
        if distance < radius:
            return 10
        if distance < radius + one * 0.7:
            return 11
    for (cx, cy), radius in RINGS:
        offset = abs(math.hypot(x - cx, y - cy) - radius)
        if offset < ring_core(one):
            return 8
        if offset < ring_core(one) + one * 0.6:
            return 9
    return map_colour(x, y, one)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))


def png_file(size, colour_type, depth, rows, palette=b""):
    header = struct.pack(">IIBBBBB", size, size, depth, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + (chunk(b"PLTE", palette) if palette else b"")
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def palette_png(size, picture):
    """A 16-colour picture, each pixel the colour at its centre."""
    one = 1.0 / size
    rows = b""
    for py in range(size):
        indices = [colour_at((px + 0.5) / size, (py + 0.5) / size, one, picture)
                   for px in range(size)]
        packed = bytes((indices[i] << 4) | indices[i + 1] for i in range(0, size, 2))
        rows += b"\0" + packed
    palette = b"".join(bytes(colour) for colour in PALETTE)
    return png_file(size, 3, 4, rows, palette)


def smooth_png(size, picture, samples=4):
    """A true-colour picture: pixels whose corners and centre agree take that colour, the
    others the mean of samples x samples points."""
    one = 1.0 / min(size, DETAIL_SIZE)
    corners = [[colour_at(i / size, j / size, one, picture) for i in range(size + 1)]
               for j in range(size + 1)]
    rows = bytearray()
    for py in range(size):
        rows.append(0)
        for px in range(size):
            seen = {corners[py][px], corners[py][px + 1], corners[py + 1][px],
                    corners[py + 1][px + 1],
                    colour_at((px + 0.5) / size, (py + 0.5) / size, one, picture)}
            if len(seen) == 1:
                rows += bytes(PALETTE[seen.pop()])
                continue
            total = [0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    colour = PALETTE[colour_at((px + (sx + 0.5) / samples) / size,
                                               (py + (sy + 0.5) / samples) / size, one, picture)]
                    for c in range(3):
                        total[c] += colour[c]
            rows += bytes(round(t / samples ** 2) for t in total)
    return png_file(size, 2, 8, bytes(rows))


def contours(field, threshold, cells):
    """Closed outlines of where `field` exceeds `threshold`, traced by marching squares on a
    grid of `cells` x `cells` squares with a ring of low points around it, so that every
    outline closes; points in the unit square."""
    step = 1.0 / cells

    def height(i, j):
        if i < 0 or j < 0 or i > cells or j > cells:
            return threshold - 1
        return field(i * step, j * step)

    values = {(i, j): height(i, j) for i in range(-1, cells + 2) for j in range(-1, cells + 2)}

    def crossing(a, b):
        (ai, aj), (bi, bj) = a, b
        va, vb = values[a], values[b]
        t = (threshold - va) / (vb - va)
        return ((ai + (bi - ai) * t) * step, (aj + (bj - aj) * t) * step)

    neighbours = {}
    for i in range(-1, cells + 1):
        for j in range(-1, cells + 1):
            corners = [(i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1)]
            above = [values[c] > threshold for c in corners]
            edges = [(corners[k], corners[(k + 1) % 4]) for k in range(4)
                     if above[k] != above[(k + 1) % 4]]
            if len(edges) == 4:
                # A saddle: the centre decides which corners the land joins.
                centre = sum(values[c] for c in corners) / 4 > threshold
                first = 0 if above[0] != centre else 1
                pairs = [(edges[first], edges[(first + 3) % 4]),
                         (edges[first + 1], edges[(first + 2) % 4])]
            else:
                pairs = [tuple(edges)] if edges else []
            for a, b in pairs:
                ka, kb = frozenset(a), frozenset(b)
                neighbours.setdefault(ka, []).append(kb)
                neighbours.setdefault(kb, []).append(ka)

    outlines, done = [], set()
    for start in sorted(neighbours, key=sorted):
        if start in done:
            continue
        outline, previous, current = [], None, start
        while current not in done:
            done.add(current)
            outline.append(crossing(*sorted(current)))
            following = [n for n in neighbours[current] if n != previous]
            previous, current = current, following[0]
        outlines.append(outline)
    return outlines


def svg(cells=128):
    """The program's picture as a scalable drawing on a 64-unit square."""
    scale = DETAIL_SIZE
    one = 1.0 / DETAIL_SIZE

    def hex_colour(index):
        return "#%02x%02x%02x" % PALETTE[index]

    def number(value):
        return ("%.2f" % (value * scale)).rstrip("0").rstrip(".")

    def area(outlines, colour):
        path = " ".join("M" + " ".join(f"{number(x)},{number(y)}" for x, y in outline) + "Z"
                        for outline in outlines)
        return f'<path fill="{hex_colour(colour)}" fill-rule="evenodd" d="{path}"/>'

    def circle(centre, radius, **style):
        attributes = " ".join(f'{name.replace("_", "-")}="{value}"' for name, value in style.items())
        return (f'<circle cx="{number(centre[0])}" cy="{number(centre[1])}" '
                f'r="{number(radius)}" {attributes}/>')

    # The deep sea is where the negated height exceeds the negated limit.
    deep = contours(lambda x, y: -noise(x, y), -DEEP_SEA, cells)
    parts = [f'<rect width="{scale}" height="{scale}" fill="{hex_colour(1)}"/>',
             area(deep, 2)]
    lines = " ".join(f"M{number(k * GRATICULE)},0V{scale} M0,{number(k * GRATICULE)}H{scale}"
                     for k in range(1, 4))
    parts.append(f'<path stroke="{hex_colour(6)}" stroke-width="{number(one)}" d="{lines}"/>')
    parts += [area(contours(noise, threshold, cells), colour) for threshold, colour in LAND]
    for centre, radius in RINGS:
        core = ring_core(one)
        parts.append(circle(centre, radius, fill="none", stroke=hex_colour(9),
                            stroke_width=number(2 * (core + one * 0.6))))
        parts.append(circle(centre, radius, fill="none", stroke=hex_colour(8),
                            stroke_width=number(2 * core)))
    for centre in DOTS:
        radius = dot_radius(one)
        parts.append(circle(centre, radius + one * 0.7, fill=hex_colour(11)))
        parts.append(circle(centre, radius, fill=hex_colour(10)))
        parts.append(circle(centre, radius * 0.5, fill=hex_colour(14)))
    parts.append(f'<rect x="{number(one / 2)}" y="{number(one / 2)}" width="{number(1 - one)}" '
                 f'height="{number(1 - one)}" fill="none" stroke="{hex_colour(0)}" '
                 f'stroke-width="{number(one)}"/>')
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{scale}" height="{scale}" '
            f'viewBox="0 0 {scale} {scale}">\n' + "\n".join(parts) + "\n</svg>\n")


def write(path, data):
    with open(path, "wb") as file:
        file.write(data)


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("resource", "theme"):
        sys.exit("usage: draw-icons.py resource|theme OUTPUT_DIR")
    kind, out = sys.argv[1:]
    if kind == "resource":
        for picture in ("app", "idle", "warn"):
            for size in (32, 16):
                write(f"{out}/{picture}-{size}.png", palette_png(size, picture))
        return
    for size in THEME_SIZES:
        write(f"{out}/app-{size}.png", smooth_png(size, "app"))
    write(f"{out}/app.svg", svg().encode("utf-8"))


if __name__ == "__main__":
    main()
