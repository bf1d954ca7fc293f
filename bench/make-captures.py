#!/usr/bin/python3
"""Writes the benchmark captures: 32-bit bitmaps like a desktop screenshot (a few dozen
colours) and like a photo (about ten thousand colours at 5 bits per channel).

usage: make-captures.py [--rgb] screenshot|photo WIDTH HEIGHT OUT.bmp [SEED]

With --rgb, OUT.rgb beside it holds the same picture as raw RGB, top row first, as giflib's
gif2rgb -1 reads it.
"""
import math
import random
import struct
import sys


def header(width, height):
    size = 54 + width * height * 4
    return (b"BM" + struct.pack("<IHHI", size, 0, 0, 54) +
            struct.pack("<IiiHHIIiiII", 40, width, height, 1, 32, 0, width * height * 4,
                        2835, 2835, 0, 0))


def screenshot(width, height, seed):
    rng = random.Random(seed)
    palette = [(0x3A, 0x6E, 0xA5), (0xD4, 0xD0, 0xC8), (0xFF, 0xFF, 0xFF), (0, 0, 0),
               (0x0A, 0x24, 0x6A), (0x80, 0x80, 0x80), (0xA6, 0xCA, 0xF0), (0xFF, 0, 0),
               (0, 0x80, 0), (0xFF, 0xFF, 0)]
    palette += [(rng.randrange(256), rng.randrange(256), rng.randrange(256)) for _ in range(26)]
    windows = [(rng.randrange(width), rng.randrange(height), rng.randrange(100, 600),
                rng.randrange(80, 400), rng.randrange(len(palette))) for _ in range(8)]
    rows = bytearray()
    for fy in range(height):
        y = height - 1 - fy
        row = bytearray(width * 4)
        for x in range(width):
            colour = palette[0]
            for wx, wy, ww, wh, wc in windows:
                if wx <= x < wx + ww and wy <= y < wy + wh:
                    colour = palette[1] if y - wy > 20 else palette[4]
                    # text: short dark runs on the light body
                    if y - wy > 24 and (y - wy) % 14 < 9 and ((x - wx) // 6 + (y - wy) // 14 + seed) % 5 < 3 \
                            and (x * 7 + y * 3 + seed) % 4:
                        colour = palette[(3 + (x // 40 + y // 14) % 33) % len(palette)]
            if y >= height - 28:
                colour = palette[5 + (x // 90) % 5]
            row[x * 4:x * 4 + 4] = bytes((colour[2], colour[1], colour[0], 0))
        rows += row
    return rows


def photo(width, height, seed):
    rng = random.Random(seed)
    rows = bytearray()
    for fy in range(height):
        y = height - 1 - fy
        row = bytearray(width * 4)
        for x in range(width):
            r = 128 + 90 * math.sin(x / 97.0 + y / 131.0 + seed)
            g = 128 + 90 * math.sin(x / 53.0 - y / 71.0)
            b = 128 + 90 * math.sin((x + y) / 89.0)
            n = rng.randrange(-4, 5)
            row[x * 4:x * 4 + 4] = bytes((max(0, min(255, int(b) + n)), max(0, min(255, int(g) - n)),
                                          max(0, min(255, int(r) + n)), 0))
        rows += row
    return rows


def raw_rgb(pixels, width, height):
    """The bottom-up BGRx rows as top-down RGB."""
    out = bytearray(width * height * 3)
    stride = width * 4
    for y in range(height):
        row = pixels[(height - 1 - y) * stride:(height - y) * stride]
        at = y * width * 3
        out[at:at + width * 3:3] = row[2::4]
        out[at + 1:at + width * 3:3] = row[1::4]
        out[at + 2:at + width * 3:3] = row[0::4]
    return out


def main():
    args = sys.argv[1:]
    rgb = "--rgb" in args
    if rgb:
        args.remove("--rgb")
    kind, width, height, out = args[0], int(args[1]), int(args[2]), args[3]
    seed = int(args[4]) if len(args) > 4 else 1
    pixels = (screenshot if kind == "screenshot" else photo)(width, height, seed)
    with open(out, "wb") as f:
        f.write(header(width, height) + pixels)
    if rgb:
        with open(out[:-4] + ".rgb" if out.endswith(".bmp") else out + ".rgb", "wb") as f:
            f.write(raw_rgb(pixels, width, height))


main()
