#!/usr/bin/python3
"""Writes a time-lapse of desktop captures, 32-bit bitmaps (top row first), one per update:
a static desktop whose clock and small panel of numbers change ("clock"), the same with a
terminal whose log scrolls ("terminal"), or the clock desktop on a photographic wallpaper
("photo").

usage: make-sequence.py clock|terminal|photo WIDTH HEIGHT FRAMES OUTDIR [SEED]

Writes OUTDIR/frame-000.bmp and on.
"""
import math
import os
import random
import struct
import sys

DIGITS = ["111101101101111", "010110010010111", "111001111100111", "111001111001111",
          "101101111001001", "111100111001111", "111100111101111", "111001001001001",
          "111101111101111", "111101111001111"]


def header(width, height):
    size = 54 + width * height * 4
    return (b"BM" + struct.pack("<IHHI", size, 0, 0, 54) +
            struct.pack("<IiiHHIIiiII", 40, width, -height, 1, 32, 0, width * height * 4,
                        2835, 2835, 0, 0))


class Picture:
    def __init__(self, width, height, pixels=None):
        self.width, self.height = width, height
        self.pixels = pixels if pixels is not None else bytearray(width * height * 4)

    def fill(self, x, y, w, h, colour):
        x0, y0 = max(x, 0), max(y, 0)
        x1, y1 = min(x + w, self.width), min(y + h, self.height)
        if x1 <= x0 or y1 <= y0:
            return
        run = bytes((colour[2], colour[1], colour[0], 0)) * (x1 - x0)
        for row in range(y0, y1):
            start = (row * self.width + x0) * 4
            self.pixels[start:start + len(run)] = run

    def text_line(self, x, y, w, rng, colour):
        """A line of text: 9 pixels of dark runs, word by word."""
        at = x
        while at < x + w - 8:
            word = rng.randrange(2, 9) * 6
            for letter in range(0, min(word, x + w - at), 6):
                self.fill(at + letter, y + rng.randrange(0, 3), 4, 9 - rng.randrange(0, 3), colour)
            at += word + 6

    def number(self, x, y, value, digits, scale, ink, paper):
        self.fill(x, y, digits * 4 * scale, 5 * scale, paper)
        text = str(value % 10 ** digits).rjust(digits, "0")
        for i, digit in enumerate(text):
            for cell, bit in enumerate(DIGITS[int(digit)]):
                if bit == "1":
                    self.fill(x + (i * 4 + cell % 3) * scale, y + cell // 3 * scale, scale, scale, ink)


def desktop(width, height, rng, wallpaper):
    picture = Picture(width, height, wallpaper)
    if wallpaper is None:
        picture.fill(0, 0, width, height, (0x3A, 0x6E, 0xA5))
    for _ in range(6):
        w, h = rng.randrange(width // 6, width // 2), rng.randrange(height // 6, height // 2)
        x, y = rng.randrange(0, width - w), rng.randrange(0, height - 40 - h)
        picture.fill(x, y, w, 20, (0x0A, 0x24, 0x6A))
        picture.fill(x, y + 20, w, h - 20, (0xD4, 0xD0, 0xC8))
        ink = [(0, 0, 0), (0x80, 0, 0), (0, 0x60, 0)][rng.randrange(3)]
        for line in range(y + 26, y + h - 14, 14):
            picture.text_line(x + 6, line, w - 12, rng, ink)
    picture.fill(0, height - 28, width, 28, (0x80, 0x80, 0x80))
    for i in range(6):
        picture.fill(4 + i * 90, height - 24, 84, 20, (0xA6, 0xCA, 0xF0))
    return picture


def photo(width, height):
    rows = bytearray()
    for y in range(height):
        row = bytearray(width * 4)
        for x in range(width):
            r = 128 + 90 * math.sin(x / 97.0 + y / 131.0) + 30 * math.sin(x * y / 9000.0)
            g = 128 + 90 * math.sin(x / 53.0 - y / 71.0)
            b = 128 + 90 * math.sin((x + y) / 89.0) + ((x * 31 + y * 17) % 23)
            row[x * 4:x * 4 + 4] = bytes((int(b) & 255, int(g) & 255, int(r) & 255, 0))
        rows += row
    return rows


def main():
    kind, width, height, frames, out = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), \
        int(sys.argv[4]), sys.argv[5]
    seed = int(sys.argv[6]) if len(sys.argv) > 6 else 1
    rng = random.Random(seed)
    base = desktop(width, height, rng, photo(width, height) if kind == "photo" else None)
    terminal = (width // 8, height // 8, width // 2, height // 2)
    log_rng = random.Random(seed + 1)
    os.makedirs(out, exist_ok=True)
    for frame in range(frames):
        picture = Picture(width, height, bytearray(base.pixels))
        minutes = 8 * 60 + frame * 5
        picture.number(width - 80, height - 22, (minutes // 60) * 100 + minutes % 60, 4, 3,
                       (0, 0, 0), (0x80, 0x80, 0x80))
        picture.number(width - 260, 60, 1000 + frame * 37, 6, 4, (0xFF, 0xFF, 0), (0, 0, 0))
        picture.number(width - 260, 90, frame * frame * 13, 6, 4, (0, 0xFF, 0), (0, 0, 0))
        if kind == "terminal":
            x, y, w, h = terminal
            picture.fill(x, y, w, h, (0x10, 0x10, 0x10))
            # Three new lines a frame: the log seen from line 3 * frame on.
            line_rng = random.Random(seed * 7919 + frame)
            for row, line in enumerate(range(y + 4, y + h - 14, 14)):
                line_rng.seed(seed * 7919 + 3 * frame + row)
                picture.text_line(x + 6, line, w - 12 - line_rng.randrange(w // 2), line_rng,
                                  (0xC0, 0xC0, 0xC0))
        with open(os.path.join(out, "frame-%03d.bmp" % frame), "wb") as f:
            f.write(header(width, height))
            f.write(picture.pixels)


main()
