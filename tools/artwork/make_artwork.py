#!/usr/bin/env python3
"""Draws the maker's artwork embedded in the plug-in:

* wordmark.png (895 x 232): the header logo, "BRAKKALABS" in heavy slanted block capitals with a
  chrome face, an orange extruded side and a dark outline, in the console's colours. The editor
  shows it about a quarter size (232 px wide) on its dark header, so the shapes are bold and the
  counters open.
* dog.png (900 x 1017): the boot-screen mascot, a sitting dog drawn in bold ink lines over a grey
  wash, dark on transparency. The boot screen uses only the alpha channel: it squeezes the picture
  to a square and shows it from 5 x 5 up to 140 x 140 pixels, so the dog is drawn on a square
  canvas and stretched to the file's height, and the wash gives it a solid silhouette that reads
  as a shape long before the lines resolve.

Pure standard library, so it runs anywhere Python 3 does:

    python3 tools/artwork/make_artwork.py resources/
"""
import math
import struct
import sys
import zlib
from array import array
from pathlib import Path


# --------------------------------------------------------------------------------------------
# PNG output


def _filtered_rows(rows, bpp):
    """Adaptive filtering: each row gets the filter with the smallest sum of magnitudes."""
    out = bytearray()
    prev = bytes(len(rows[0]))
    for row in rows:
        row = bytes(row)
        n = len(row)
        candidates = [(0, row)]
        sub = bytes((row[i] - (row[i - bpp] if i >= bpp else 0)) & 0xFF for i in range(n))
        up = bytes((row[i] - prev[i]) & 0xFF for i in range(n))
        avg = bytes((row[i] - (((row[i - bpp] if i >= bpp else 0) + prev[i]) >> 1)) & 0xFF for i in range(n))
        candidates += [(1, sub), (2, up), (3, avg)]

        def cost(data):
            return sum(b if b < 128 else 256 - b for b in data)

        kind, data = min(candidates, key=lambda c: cost(c[1]))
        out.append(kind)
        out += data
        prev = row
    return bytes(out)


def write_png(path, width, height, rows, colour_type):
    """rows: one bytes-like per row; colour_type 6 = RGBA, 4 = grey + alpha (8 bits each)."""
    bpp = {6: 4, 4: 2}[colour_type]

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(_filtered_rows(rows, bpp), 9))
    png += chunk(b"IEND", b"")
    tmp = Path(str(path) + ".tmp")
    tmp.write_bytes(png)
    tmp.replace(path)
    return len(png)


# --------------------------------------------------------------------------------------------
# Geometry


def cubic(p0, p1, p2, p3, steps=24):
    """Points along a cubic Bezier, without its first point."""
    pts = []
    for i in range(1, steps + 1):
        t = i / steps
        u = 1 - t
        a, b, c, d = u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t
        pts.append((a * p0[0] + b * p1[0] + c * p2[0] + d * p3[0],
                    a * p0[1] + b * p1[1] + c * p2[1] + d * p3[1]))
    return pts


def path(start, *segments, steps=24):
    """A polyline from a start point and cubic segments given as (c1, c2, end) triples."""
    pts = [start]
    for c1, c2, end in segments:
        pts += cubic(pts[-1], c1, c2, end, steps)
    return pts


def smooth_closed(points, tension=1.0, steps=16):
    """A closed Catmull-Rom curve through the points: organic outlines from a few anchors."""
    n = len(points)
    pts = []
    for i in range(n):
        p0, p1, p2, p3 = points[i - 1], points[i], points[(i + 1) % n], points[(i + 2) % n]
        c1 = (p1[0] + (p2[0] - p0[0]) * tension / 6, p1[1] + (p2[1] - p0[1]) * tension / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) * tension / 6, p2[1] - (p3[1] - p1[1]) * tension / 6)
        pts += cubic(p1, c1, c2, p2, steps)
    return pts


def smooth_open(points, tension=1.0, steps=16):
    """An open Catmull-Rom curve through the points (end tangents from the end segments)."""
    ext = [points[0]] + list(points) + [points[-1]]
    pts = [points[0]]
    for i in range(1, len(ext) - 2):
        p0, p1, p2, p3 = ext[i - 1], ext[i], ext[i + 1], ext[i + 2]
        c1 = (p1[0] + (p2[0] - p0[0]) * tension / 6, p1[1] + (p2[1] - p0[1]) * tension / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) * tension / 6, p2[1] - (p3[1] - p1[1]) * tension / 6)
        pts += cubic(p1, c1, c2, p2, steps)
    return pts


def ellipse(cx, cy, rx, ry, angle=0.0, steps=96):
    ca, sa = math.cos(angle), math.sin(angle)
    pts = []
    for i in range(steps):
        t = 2 * math.pi * i / steps
        x, y = rx * math.cos(t), ry * math.sin(t)
        pts.append((cx + x * ca - y * sa, cy + x * sa + y * ca))
    return pts


def arc(cx, cy, rx, ry, a0, a1, steps=32):
    """Points of an elliptical arc from angle a0 to a1 (radians, y down)."""
    return [(cx + rx * math.cos(a0 + (a1 - a0) * i / steps), cy + ry * math.sin(a0 + (a1 - a0) * i / steps))
            for i in range(steps + 1)]


# --------------------------------------------------------------------------------------------
# Coverage masks: a rectangle of float coverage values 0..1, anti-aliased analytically.


class Mask:
    def __init__(self, x0, y0, x1, y1):
        self.x0, self.y0 = x0, y0
        self.w, self.h = max(0, x1 - x0), max(0, y1 - y0)
        self.rows = [array("f", bytes(4 * self.w)) for _ in range(self.h)]


def _clip_box(xs, ys, pad, width, height):
    return (max(0, int(math.floor(min(xs) - pad))), max(0, int(math.floor(min(ys) - pad))),
            min(width, int(math.ceil(max(xs) + pad)) + 1), min(height, int(math.ceil(max(ys) + pad)) + 1))


def fill_mask(rings, width, height, sub=5):
    """Coverage of polygons (lists of points) by the non-zero rule: holes run the other way
    round, or use fill_mask for the outer ring and erase the hole."""
    xs = [p[0] for r in rings for p in r]
    ys = [p[1] for r in rings for p in r]
    x0, y0, x1, y1 = _clip_box(xs, ys, 1, width, height)
    mask = Mask(x0, y0, x1, y1)
    edges = []
    for ring in rings:
        for i in range(len(ring)):
            ax, ay = ring[i - 1]
            bx, by = ring[i]
            if ay != by:
                edges.append((ax, ay, bx, by))
    share = 1.0 / sub
    for row in range(mask.h):
        y = y0 + row
        cov = mask.rows[row]
        live = [e for e in edges if min(e[1], e[3]) < y + 1 and max(e[1], e[3]) > y]
        if not live:
            continue
        for s in range(sub):
            sy = y + (s + 0.5) * share
            hits = []
            for ax, ay, bx, by in live:
                if (ay <= sy < by) or (by <= sy < ay):
                    hits.append((ax + (sy - ay) * (bx - ax) / (by - ay), 1 if by > ay else -1))
            if not hits:
                continue
            hits.sort()
            winding = 0
            for k in range(len(hits) - 1):
                winding += hits[k][1]
                if winding == 0:
                    continue
                xa, xb = hits[k][0] - x0, hits[k + 1][0] - x0
                xa, xb = max(0.0, xa), min(float(mask.w), xb)
                if xb <= xa:
                    continue
                ia, ib = int(xa), int(xb)
                if ia == ib:
                    cov[ia] += (xb - xa) * share
                    continue
                cov[ia] += (ia + 1 - xa) * share
                for i in range(ia + 1, min(ib, mask.w)):
                    cov[i] += share
                if ib < mask.w:
                    cov[ib] += (xb - ib) * share
    return mask


def stroke_mask(points, radius, width, height, closed=False, taper=None):
    """Coverage of a pen of the given radius moved along the points (round joins and caps).
    radius may be a number or a function of the position 0..1 along the line; taper=(a, b)
    thins the ends, like a brush, to the fractions a and b of the radius."""
    pts = list(points) + ([points[0]] if closed else [])
    lengths = [0.0]
    for i in range(1, len(pts)):
        lengths.append(lengths[-1] + math.dist(pts[i - 1], pts[i]))
    total = lengths[-1] or 1.0

    def r_at(s):
        u = s / total
        r = radius(u) if callable(radius) else radius
        if taper:
            a, b = taper
            r *= min(1.0, a + (1 - a) * min(1.0, u / 0.25), b + (1 - b) * min(1.0, (1 - u) / 0.25))
        return r

    radii = [r_at(s) for s in lengths]
    rmax = max(radii)
    x0, y0, x1, y1 = _clip_box([p[0] for p in pts], [p[1] for p in pts], rmax + 2, width, height)
    mask = Mask(x0, y0, x1, y1)
    for i in range(1 if len(pts) > 1 else 0, len(pts)):
        (ax, ay), (bx, by) = pts[i - 1] if i else pts[0], pts[i]
        ra, rb = radii[i - 1] if i else radii[0], radii[i]
        r = max(ra, rb)
        bx0, by0 = int(math.floor(min(ax, bx) - r - 1)), int(math.floor(min(ay, by) - r - 1))
        bx1, by1 = int(math.ceil(max(ax, bx) + r + 1)), int(math.ceil(max(ay, by) + r + 1))
        dx, dy = bx - ax, by - ay
        ll = dx * dx + dy * dy
        for y in range(max(y0, by0), min(y1, by1)):
            cov = mask.rows[y - y0]
            py = y + 0.5 - ay
            for x in range(max(x0, bx0), min(x1, bx1)):
                px = x + 0.5 - ax
                t = 0.0 if ll == 0 else max(0.0, min(1.0, (px * dx + py * dy) / ll))
                ex, ey = px - t * dx, py - t * dy
                c = ra + (rb - ra) * t - math.sqrt(ex * ex + ey * ey) + 0.5
                if c > 0:
                    c = 1.0 if c > 1 else c
                    k = x - x0
                    if c > cov[k]:
                        cov[k] = c
    return mask


def union(*masks):
    masks = [m for m in masks if m.w and m.h]
    x0, y0 = min(m.x0 for m in masks), min(m.y0 for m in masks)
    x1, y1 = max(m.x0 + m.w for m in masks), max(m.y0 + m.h for m in masks)
    out = Mask(x0, y0, x1, y1)
    for m in masks:
        for r in range(m.h):
            dst, src, off = out.rows[m.y0 + r - y0], m.rows[r], m.x0 - x0
            for i in range(m.w):
                if src[i] > dst[off + i]:
                    dst[off + i] = src[i]
    return out


# --------------------------------------------------------------------------------------------
# Canvases: shapes are painted in order, each covering what lies below it.


class GreyCanvas:
    """One channel, the ink density 0..1 that becomes the picture's alpha."""

    def __init__(self, width, height, scale=1.0, origin=(0.0, 0.0)):
        self.w, self.h = width, height
        self.rows = [array("f", bytes(4 * width)) for _ in range(height)]
        # Drawing coordinates map to pixels as origin + scale * point, pen radii scale along.
        self.scale, self.origin = scale, origin

    def _map(self, pts):
        s, (ox, oy) = self.scale, self.origin
        return [(ox + s * x, oy + s * y) for x, y in pts]

    def paint(self, mask, value):
        for r in range(mask.h):
            dst, src = self.rows[mask.y0 + r], mask.rows[r]
            for i in range(mask.w):
                c = src[i]
                if c > 0:
                    c = 1.0 if c > 1 else c
                    x = mask.x0 + i
                    dst[x] += (value - dst[x]) * c

    # Painting helpers in the drawing's vocabulary.
    def fill(self, rings, value):
        rings = rings if isinstance(rings[0], list) else [rings]
        self.paint(fill_mask([self._map(r) for r in rings], self.w, self.h), value)

    def line(self, points, radius, value=1.0, closed=False, taper=None):
        self.paint(stroke_mask(self._map(points), radius * self.scale, self.w, self.h, closed, taper), value)

    def shape(self, outline, tone, ink_radius, ink=1.0):
        """A filled shape with an ink contour."""
        self.fill(outline, tone)
        self.line(outline, ink_radius, ink, closed=True)


class ColourCanvas:
    """Straight RGBA, 0..1 per channel; paint() composites an opaque or translucent colour."""

    def __init__(self, width, height):
        self.w, self.h = width, height
        self.ch = [[array("f", bytes(4 * width)) for _ in range(height)] for _ in range(4)]

    def paint(self, mask, colour):
        """colour: (r, g, b, a) in 0..255, or a function (x, y) -> such a tuple."""
        fn = colour if callable(colour) else (lambda x, y, c=colour: c)
        R, G, B, A = self.ch
        for r in range(mask.h):
            y = mask.y0 + r
            src = mask.rows[r]
            rr, gg, bb, aa = R[y], G[y], B[y], A[y]
            for i in range(mask.w):
                c = src[i]
                if c <= 0:
                    continue
                x = mask.x0 + i
                cr, cg, cb, ca = fn(x, y)
                sa = (1.0 if c > 1 else c) * ca / 255.0
                da = aa[x]
                oa = sa + da * (1 - sa)
                if oa <= 0:
                    continue
                for chan, v in ((rr, cr), (gg, cg), (bb, cb)):
                    chan[x] = (v / 255.0 * sa + chan[x] * da * (1 - sa)) / oa
                aa[x] = oa

    def rgba_rows(self):
        R, G, B, A = self.ch
        rows = []
        for y in range(self.h):
            row = bytearray(4 * self.w)
            for x in range(self.w):
                a = A[y][x]
                if a <= 0.0:
                    continue  # fully transparent pixels stay 0, 0, 0, 0: long runs pack well
                row[4 * x:4 * x + 4] = bytes((round(R[y][x] * 255), round(G[y][x] * 255),
                                              round(B[y][x] * 255), round(min(1.0, a) * 255)))
            rows.append(row)
        return rows


# --------------------------------------------------------------------------------------------
# The console palette: every channel one of the video DAC's eight levels.

LEVELS = (0, 52, 87, 116, 144, 172, 206, 255)


def level(v):
    return min(LEVELS, key=lambda lv: (abs(lv - v), lv))


def console(r, g, b):
    return (level(r), level(g), level(b), 255)


def banded(stops, t):
    """The colour at t of a gradient through (position, rgb) stops, snapped to console levels,
    so the gradient shows as hard bands like the console's copper bars."""
    t = max(0.0, min(1.0, t))
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t <= t1:
            u = 0.0 if t1 == t0 else (t - t0) / (t1 - t0)
            return console(*(c0[k] + (c1[k] - c0[k]) * u for k in range(3)))
    return console(*stops[-1][1])


# --------------------------------------------------------------------------------------------
# The wordmark

# Heavy capitals on a letter box of width W and height H: vertical strokes S, horizontal bars T,
# corners cut at 45 degrees. Each letter is a list of outlines; holes wind the other way round.
H, S, T, C = 146.0, 27.0, 25.0, 13.0
MID0 = (H - T) / 2 - 3  # the middle bar of B, R, A and S
MID1 = MID0 + T


def signed_area(ring):
    return sum(ax * by - bx * ay for (ax, ay), (bx, by) in zip(ring, ring[1:] + ring[:1])) / 2


def letter_shapes(ch, w):
    """Outlines run one way round and holes the other, so overlapping strokes add up under the
    non-zero rule and counters stay open."""
    w, rings = _letter_rings(ch, w)
    outers = [r if signed_area(r) > 0 else r[::-1] for r in rings if not getattr(r, "is_hole", False)]
    holes = [list(r) if signed_area(list(r)) < 0 else list(r)[::-1] for r in rings if getattr(r, "is_hole", False)]
    return w, outers + holes


class _Hole(list):
    is_hole = True


def _letter_rings(ch, w):
    def hole(*pts):
        return _Hole(pts)

    if ch == "B":
        return w, [[(0, 0), (w - C - 6, 0), (w - 6, C), (w - 6, MID0 + 4), (w - 13, (MID0 + MID1) / 2),
                    (w, MID1 - 3), (w, H - C), (w - C, H), (0, H)],
                   hole((S, T), (w - 6 - S, T), (w - 6 - S, MID0), (S, MID0)),
                   hole((S, MID1), (w - S, MID1), (w - S, H - T), (S, H - T))]
    if ch == "R":
        return w, [[(0, 0), (w - C, 0), (w, C), (w, MID1 - C), (w - 9, MID1), (w, H), (w - S - 3, H),
                    (w - S - 12, MID1), (S, MID1), (S, H), (0, H)],
                   hole((S, T), (w - S, T), (w - S, MID0), (S, MID0))]
    if ch == "A":
        return w, [[(0, H), (0, C + 4), (C + 4, 0), (w - C - 4, 0), (w, C + 4), (w, H), (w - S, H),
                    (w - S, MID1), (S, MID1), (S, H)],
                   hole((S, T), (w - S, T), (w - S, MID0), (S, MID0))]
    if ch == "K":
        return w, [[(0, 0), (S, 0), (S, H), (0, H)],
                   [(S - 2, MID1 + 2), (w - S - 4, 0), (w, 0), (2 * S + 6, MID1 + 2)],
                   [(S - 2, MID0 - 2), (2 * S + 4, MID0 - 2), (w, H), (w - S - 5, H)]]
    if ch == "L":
        return w, [[(0, 0), (S, 0), (S, H - T), (w, H - T), (w, H), (0, H)]]
    if ch == "S":
        return w, [[(C, 0), (w, 0), (w, T), (S, T), (S, MID0), (w - C, MID0), (w, MID0 + C), (w, H - C),
                    (w - C, H), (0, H), (0, H - T), (w - S, H - T), (w - S, MID1), (C, MID1), (0, MID1 - C),
                    (0, C)]]
    raise ValueError(ch)


WIDTHS = {"B": 74, "R": 74, "A": 76, "K": 74, "L": 62, "S": 72}


def star(cx, cy, r, thin=0.22):
    """A four-pointed sparkle."""
    pts = []
    for i in range(8):
        a = i * math.pi / 4 - math.pi / 2
        rr = r if i % 2 == 0 else r * thin
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return pts


def wordmark(path):
    w, h = 895, 232
    word = "BRAKKALABS"
    gap, slant = 11.0, 0.17
    depth = (5.0, 15.0)   # the extruded side: down and a little right
    outline = 10.0        # the dark rim round face and side
    total = sum(WIDTHS[c] for c in word) + gap * (len(word) - 1) + H * slant + depth[0]
    left = (w - total) / 2
    top = (h - H - depth[1]) / 2

    letters = []
    x = left
    for ch in word:
        lw, rings = letter_shapes(ch, WIDTHS[ch])
        letters.append([[(x + px + (H - py) * slant, top + py) for px, py in ring] for ring in rings])
        x += lw + gap

    canvas = ColourCanvas(w, h)

    # The rim: the letters and their side, grown by the outline width in every direction. A shape
    # swept along the depth and grown by a pen is its fill at both ends, the pen along its edges
    # at both ends, and the pen along the sweep from every corner.
    steps = 12
    rim_parts = []
    for rings in letters:
        for k in range(steps + 1):
            dx, dy = depth[0] * k / steps, depth[1] * k / steps
            rim_parts.append(fill_mask([[(px + dx, py + dy) for px, py in r] for r in rings], w, h))
        for ring in rings:
            for dx, dy in ((0, 0), depth):
                rim_parts.append(stroke_mask([(px + dx, py + dy) for px, py in ring], outline, w, h, closed=True))
            for px, py in ring:
                rim_parts.append(stroke_mask([(px, py), (px + depth[0], py + depth[1])], outline, w, h))
    canvas.paint(union(*rim_parts), console(0, 0, 52))

    # The extruded side, hot orange darkening downwards.
    side = union(*[fill_mask([[(px + depth[0] * k / steps, py + depth[1] * k / steps) for px, py in r] for r in rings], w, h)
                   for rings in letters for k in range(1, steps + 1)])
    canvas.paint(side, lambda x, y: banded([(0.0, (255, 172, 52)), (0.55, (230, 100, 20)), (1.0, (150, 40, 0))],
                                           (y - top) / (H + depth[1])))

    # A thin dark seam between the face and the side keeps the face crisp at small sizes.
    seam = union(*[stroke_mask(r, 2.2, w, h, closed=True) for rings in letters for r in rings])
    canvas.paint(seam, console(52, 0, 0))

    # The chrome face: white sky down to a dark horizon just under the middle bar, then a
    # reflected blue ground brightening towards the bottom.
    face = union(*[fill_mask(rings, w, h) for rings in letters])
    horizon = (MID1 + 4) / H
    chrome = [(0.0, (255, 255, 255)), (0.16, (255, 255, 255)), (horizon - 0.02, (172, 172, 230)),
              (horizon, (52, 52, 144)), (horizon + 0.08, (87, 87, 206)), (1.0, (206, 206, 255))]
    canvas.paint(face, lambda x, y: banded(chrome, (y + 0.5 - top) / H))

    # A sparkle on the first letter's corner, with the dark rim.
    for cx, cy, r in ((left + 12 + H * slant, top + 4, 30.0),):
        pts = star(cx, cy, r)
        canvas.paint(union(fill_mask([pts], w, h), stroke_mask(pts, 4.5, w, h, closed=True)), console(0, 0, 52))
        canvas.paint(fill_mask([pts], w, h), (255, 255, 255, 255))

    return write_png(path, w, h, canvas.rgba_rows(), 6)


# --------------------------------------------------------------------------------------------
# The dog, drawn on a square 900 x 900 canvas in ink densities (0 paper, 1 full ink).

WASH = 0.36     # the body tone: the silhouette the boot screen shows at coarse pixel sizes
PATCH = 0.68    # ears and the patch round one eye
LINE = 17.0     # contour pen radius: a 34 px line, about 5 px at the boot screen's 140 px
DETAIL = 10.0   # inner lines


def draw_dog(c):
    # Ground shadow: a soft flat ellipse under the paws.
    c.fill(ellipse(450, 846, 300, 30), 0.22)

    # Tail, curling up behind the right haunch.
    tail_centre = smooth_open([(600, 770), (700, 760), (780, 690), (800, 600), (770, 540)], steps=20)
    left_side, right_side = [], []
    for i, (x, y) in enumerate(tail_centre):
        a = tail_centre[max(0, i - 1)]
        b = tail_centre[min(len(tail_centre) - 1, i + 1)]
        dx, dy = b[0] - a[0], b[1] - a[1]
        n = math.hypot(dx, dy) or 1.0
        u = i / (len(tail_centre) - 1)
        half = 46 * (1 - u) + 14 * u
        left_side.append((x - dy / n * half, y + dx / n * half))
        right_side.append((x + dy / n * half, y - dx / n * half))
    c.shape(left_side + right_side[::-1], WASH, LINE)

    # Body: a pear from the neck to the ground.
    body = smooth_closed([(450, 430), (590, 480), (660, 640), (680, 790), (600, 850), (450, 858),
                          (300, 850), (220, 790), (240, 640), (310, 480)])
    c.shape(body, WASH, LINE)

    # Haunches, their fronts showing as the thigh lines that also bound the front legs.
    for sx in (-1, 1):
        haunch = smooth_closed([(450 + sx * 150, 630), (450 + sx * 235, 690), (450 + sx * 252, 800),
                                (450 + sx * 190, 852), (450 + sx * 128, 830), (450 + sx * 118, 730)])
        c.shape(haunch, WASH, LINE)

    # Front legs between the haunches, parted by one line, each on a paw with two toe lines.
    c.line(smooth_open([(450, 668), (447, 740), (450, 812)]), DETAIL, taper=(0.2, 1.0))
    for sx in (-1, 1):
        paw = ellipse(450 + sx * 62, 838, 70, 36)
        c.shape(paw, WASH, LINE)
        for tx in (-22, 20):
            c.line([(450 + sx * 62 + tx, 818), (450 + sx * 62 + tx, 846)], 6.5, taper=(0.4, 0.6))

    # Head: wide at the cheeks, a little flatter on top.
    head = smooth_closed([(450, 150), (580, 170), (665, 260), (675, 380), (610, 480), (450, 520),
                          (290, 480), (225, 380), (235, 260), (320, 170)])
    c.shape(head, WASH, LINE)

    # A patch round the right eye, for character.
    c.fill(smooth_closed([(545, 220), (620, 250), (630, 330), (580, 380), (505, 360), (480, 285)]), PATCH)

    # The muzzle: paper-light under the nose, the head tone round it.
    muzzle = smooth_closed([(450, 352), (540, 372), (575, 430), (530, 478), (450, 488), (370, 478),
                            (325, 430), (360, 372)])
    c.fill(muzzle, 0.0)
    c.line(smooth_open([(338, 455), (325, 425), (352, 383), (400, 362)]), DETAIL - 2, taper=(0.2, 0.6))
    c.line(smooth_open([(562, 455), (575, 425), (548, 383), (500, 362)]), DETAIL - 2, taper=(0.2, 0.6))

    # Eyes: big, dark, each with a shine.
    for ex, ey in ((372, 318), (540, 312)):
        c.fill(ellipse(ex, ey, 33, 40), 1.0)
        c.fill(ellipse(ex - 11, ey - 14, 11, 12), 0.0)
        c.fill(ellipse(ex + 12, ey + 14, 5, 5), 0.0)
    # Brows, raised: a hopeful look.
    c.line(smooth_open([(335, 250), (368, 236), (402, 244)]), 8.0, taper=(0.3, 0.3))
    c.line(smooth_open([(505, 238), (540, 226), (575, 236)]), 8.0, taper=(0.3, 0.3))

    # Nose with a shine, then the mouth: a short philtrum and a smile to each side.
    nose = smooth_closed([(450, 362), (500, 368), (506, 392), (472, 418), (450, 422), (428, 418),
                          (394, 392), (400, 368)])
    c.fill(nose, 1.0)
    c.fill(ellipse(428, 378, 14, 8, angle=-0.2), 0.0)

    # Tongue first, so the mouth line sits on top of it.
    tongue = smooth_closed([(428, 452), (478, 452), (488, 492), (470, 522), (448, 524), (432, 500)])
    c.shape(tongue, 0.62, 7.5)
    c.line([(458, 462), (460, 500)], 4.5, taper=(0.3, 0.3))
    c.line([(450, 418), (450, 446)], 8.0)
    c.line(smooth_open([(382, 430), (410, 456), (450, 446)]), 8.5, taper=(0.35, 1.0))
    c.line(smooth_open([(450, 446), (490, 456), (518, 430)]), 8.5, taper=(1.0, 0.35))

    # Ears: long and floppy, hanging over the sides of the head.
    for sx in (-1, 1):
        ear = smooth_closed([(450 + sx * 112, 172), (450 + sx * 205, 178), (450 + sx * 262, 250),
                             (450 + sx * 268, 390), (450 + sx * 232, 450), (450 + sx * 190, 430),
                             (450 + sx * 168, 320), (450 + sx * 135, 225)])
        c.fill(ear, 0.0)          # a sliver of paper round the ear parts it from the head
        c.line(ear, LINE + 7, 0.0, closed=True)
        c.fill(ear, PATCH)
        c.line(ear, LINE, 1.0, closed=True)
        c.line(smooth_open([(450 + sx * 200, 250), (450 + sx * 222, 330), (450 + sx * 215, 400)]), 6.0,
               0.35, taper=(0.2, 0.2))

    # Collar with a round tag, the tag stamped with a note.
    collar_top = smooth_open([(305, 470), (450, 528), (595, 470)])
    collar_bottom = smooth_open([(595, 470), (610, 500), (450, 562), (290, 500), (305, 470)])
    c.fill(collar_top + collar_bottom[1:], 1.0)
    c.fill(ellipse(450, 590, 44, 44), 0.0)
    c.line(ellipse(450, 590, 36, 36), 8.5, 1.0, closed=True)
    c.fill(ellipse(441, 604, 11, 8, angle=-0.4), 1.0)
    c.line([(451, 602), (451, 568), (466, 576)], 4.0)


def dog(path):
    side, w, h = 900, 900, 1017
    # The drawing below spans about x 150..840 and y 145..875 of its 900 x 900 plane; it is
    # enlarged round its middle to fill the square with a small margin, since at the boot
    # screen's 140 px every pixel of size counts.
    scale = 1.16
    square = GreyCanvas(side, side, scale, (450 - 495 * scale, 462 - 510 * scale))
    draw_dog(square)

    # Stretch to the file's height (the boot screen squeezes it back to a square), sampling the
    # square canvas linearly between rows.
    ink = (22, 18, 30)
    grey = round(0.299 * ink[0] + 0.587 * ink[1] + 0.114 * ink[2])
    rows = []
    for y in range(h):
        sy = (y + 0.5) * side / h - 0.5
        y0 = max(0, min(side - 1, int(math.floor(sy))))
        y1 = min(side - 1, y0 + 1)
        f = max(0.0, min(1.0, sy - y0))
        a0, a1 = square.rows[y0], square.rows[y1]
        row = bytearray(2 * w)
        for x in range(w):
            a = a0[x] + (a1[x] - a0[x]) * f
            if a > 0.002:
                row[2 * x] = grey
                row[2 * x + 1] = round(min(1.0, a) * 255)
        rows.append(row)
    return write_png(path, w, h, rows, 4)


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "resources")
    out.mkdir(parents=True, exist_ok=True)
    size = wordmark(out / "wordmark.png")
    print(f"wrote {out / 'wordmark.png'} ({size} bytes)")
    size = dog(out / "dog.png")
    print(f"wrote {out / 'dog.png'} ({size} bytes)")


if __name__ == "__main__":
    main()
