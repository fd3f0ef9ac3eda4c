#!/usr/bin/env python3
"""Draws the standalone app's desktop icon, brakkalabs-fm.png (256 x 256): the boot screen's dog
from tools/artwork/make_artwork.py in dark ink on an orange cartridge label with rounded corners,
so it reads in a launcher next to other apps' full-colour tiles. Pure standard library:

    python3 packaging/make_icon.py packaging/
"""
import importlib.util
import math
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
spec = importlib.util.spec_from_file_location("make_artwork", HERE.parent / "tools" / "artwork" / "make_artwork.py")
art = importlib.util.module_from_spec(spec)
spec.loader.exec_module(art)

SIDE = 256


def rounded_square(x0, y0, x1, y1, r):
    ring = []
    for cx, cy, a0 in ((x1 - r, y0 + r, -90), (x1 - r, y1 - r, 0), (x0 + r, y1 - r, 90), (x0 + r, y0 + r, 180)):
        ring += art.arc(cx, cy, r, r, math.radians(a0), math.radians(a0 + 90), steps=12)
    return ring


def icon(path):
    canvas = art.ColourCanvas(SIDE, SIDE)
    tile = rounded_square(8, 8, SIDE - 8, SIDE - 8, 36)
    # The dark rim first, then the label face inside it: the console's ink and its orange.
    canvas.paint(art.fill_mask([tile], SIDE, SIDE), art.console(22, 18, 30))
    canvas.paint(art.fill_mask([rounded_square(16, 16, SIDE - 16, SIDE - 16, 28)], SIDE, SIDE),
                 lambda x, y: art.banded([(0.0, (255, 172, 52)), (1.0, (206, 87, 0))], y / SIDE))

    # The dog's 900-unit drawing fitted into the label with a margin, its ink densities used as
    # the coverage of the ink colour.
    scale = 0.27
    dog = art.GreyCanvas(SIDE, SIDE, scale, (SIDE / 2 - 495 * scale, SIDE / 2 + 6 - 510 * scale))
    art.draw_dog(dog)
    ink = art.Mask(0, 0, SIDE, SIDE)
    ink.rows = dog.rows
    canvas.paint(ink, art.console(22, 18, 30))
    return art.write_png(path, SIDE, SIDE, canvas.rgba_rows(), 6)


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else HERE)
    out.mkdir(parents=True, exist_ok=True)
    size = icon(out / "brakkalabs-fm.png")
    print(f"wrote {out / 'brakkalabs-fm.png'} ({size} bytes)")


if __name__ == "__main__":
    main()
