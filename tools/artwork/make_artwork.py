#!/usr/bin/env python3
"""Draws the maker's artwork embedded in the plug-in: the header logo (wordmark.png, 895 x 232)
and the boot-screen drawing (dog.png, 900 x 1017, dark strokes on transparency; the boot screen
uses only its alpha). Pure standard library so it runs anywhere Python 3 does:

    python3 tools/artwork/make_artwork.py resources/
"""
import math
import struct
import sys
import zlib
from pathlib import Path


def write_png(path, width, height, rgba_rows):
    raw = b"".join(b"\x00" + bytes(row) for row in rgba_rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    tmp = Path(str(path) + ".tmp")
    tmp.write_bytes(png)
    tmp.replace(path)


class Canvas:
    """A coverage canvas: shapes are sampled on a sub-pixel grid for smooth edges."""

    def __init__(self, width, height, sub=3):
        self.w, self.h, self.sub = width, height, sub
        self.cov = [[0.0] * width for _ in range(height)]

    def fill(self, inside, bbox, value=1.0):
        x0, y0, x1, y1 = (max(0, int(bbox[0])), max(0, int(bbox[1])),
                          min(self.w, int(bbox[2]) + 1), min(self.h, int(bbox[3]) + 1))
        s = self.sub
        for y in range(y0, y1):
            row = self.cov[y]
            for x in range(x0, x1):
                hits = sum(1 for j in range(s) for i in range(s)
                           if inside(x + (i + 0.5) / s, y + (j + 0.5) / s))
                if hits:
                    c = hits / (s * s)
                    row[x] = min(1.0, row[x] + c) if value > 0 else max(0.0, row[x] - c)

    def ellipse(self, cx, cy, rx, ry, value=1.0, angle=0.0):
        ca, sa = math.cos(angle), math.sin(angle)

        def inside(x, y):
            dx, dy = x - cx, y - cy
            u, v = dx * ca + dy * sa, -dx * sa + dy * ca
            return (u / rx) ** 2 + (v / ry) ** 2 <= 1.0

        r = max(rx, ry)
        self.fill(inside, (cx - r, cy - r, cx + r, cy + r), value)

    def ring(self, cx, cy, rx, ry, width, angle=0.0):
        self.ellipse(cx, cy, rx, ry, 1.0, angle)
        self.ellipse(cx, cy, rx - width, ry - width, -1.0, angle)

    def polygon(self, pts, value=1.0):
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]

        def inside(x, y):
            c = False
            j = len(pts) - 1
            for i in range(len(pts)):
                xi, yi = pts[i]
                xj, yj = pts[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    c = not c
                j = i
            return c

        self.fill(inside, (min(xs), min(ys), max(xs), max(ys)), value)

    def rect(self, x0, y0, x1, y1, value=1.0):
        self.polygon([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], value)


# Blocky capitals on a 5 x 7 grid, drawn for this logo.
LETTERS = {
    "B": ["1111.", "1...1", "1...1", "1111.", "1...1", "1...1", "1111."],
    "R": ["1111.", "1...1", "1...1", "1111.", "1.1..", "1..1.", "1...1"],
    "A": [".111.", "1...1", "1...1", "11111", "1...1", "1...1", "1...1"],
    "K": ["1...1", "1..1.", "1.1..", "11...", "1.1..", "1..1.", "1...1"],
    "L": ["1....", "1....", "1....", "1....", "1....", "1....", "11111"],
    "S": [".1111", "1....", "1....", ".111.", "....1", "....1", "1111."],
}


def wordmark(path):
    w, h = 895, 232
    word = "BRAKKALABS"
    cell, gap = 12, 1
    letter_w = 5 * cell + 2 * cell
    x0 = (w - len(word) * letter_w + 2 * cell) // 2
    y0 = (h - 7 * cell) // 2 - 10
    canvas = Canvas(w, h, sub=1)
    for n, ch in enumerate(word):
        for r, line in enumerate(LETTERS[ch]):
            for c, bit in enumerate(line):
                if bit == "1":
                    x = x0 + n * letter_w + c * cell
                    y = y0 + r * cell
                    canvas.rect(x, y, x + cell - gap, y + cell - gap)
    rows = []
    for y in range(h):
        row = []
        # Warm gradient from the console's orange to its red, top to bottom.
        t = (y - y0) / (7 * cell)
        t = min(1.0, max(0.0, t))
        red, green, blue = 255, int(172 - 80 * t), int(87 - 40 * t)
        for x in range(w):
            a = canvas.cov[y][x]
            shadow = canvas.cov[y - 6][x - 6] if y >= 6 and x >= 6 else 0.0
            if a > 0:
                row += [red, green, blue, int(255 * a)]
            elif shadow > 0:
                row += [60, 20, 16, int(200 * shadow)]
            else:
                row += [0, 0, 0, 0]
        rows.append(row)
    # Underline bar under the word.
    bar_y = y0 + 7 * cell + 18
    for y in range(bar_y, bar_y + 10):
        for x in range(x0, w - x0):
            rows[y][4 * x:4 * x + 4] = [206, 87, 52, 255]
    write_png(path, w, h, rows)


def dog(path):
    """A sitting dog in strong ink lines, facing left."""
    w, h = 900, 1017
    c = Canvas(w, h, sub=2)
    ink = 16
    c.ring(470, 700, 250, 260, ink)                # body
    c.ring(330, 360, 170, 160, ink)                # head
    c.ring(190, 420, 95, 62, ink, angle=0.25)      # muzzle
    c.ellipse(112, 395, 34, 26)                    # nose
    c.ellipse(300, 320, 22, 26)                    # eye
    c.ellipse(292, 312, 7, 8, value=-1.0)          # eye shine
    c.polygon([(370, 210), (470, 150), (500, 330), (430, 380)])   # ear
    c.polygon([(395, 240), (455, 205), (472, 320), (430, 350)], value=-1.0)
    c.ring(330, 930, 110, 50, ink)                 # front paw
    c.ring(600, 930, 120, 50, ink)                 # hind paw
    c.rect(300, 620, 318, 900)                     # front leg line
    c.polygon([(700, 760), (840, 640), (860, 660), (720, 800)])   # tail
    c.ring(230, 500, 60, 25, 10, angle=0.2)        # mouth
    for k in range(5):                             # fur strokes on the chest
        c.rect(400 + 30 * k, 560 + 12 * k, 412 + 30 * k, 620 + 12 * k)
    rows = []
    for y in range(h):
        row = []
        for x in range(w):
            a = c.cov[y][x]
            row += [24, 20, 28, int(255 * a)] if a > 0 else [0, 0, 0, 0]
        rows.append(row)
    write_png(path, w, h, rows)


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "resources")
    out.mkdir(parents=True, exist_ok=True)
    wordmark(out / "wordmark.png")
    dog(out / "dog.png")
    print(f"wrote {out / 'wordmark.png'} and {out / 'dog.png'}")


if __name__ == "__main__":
    main()
