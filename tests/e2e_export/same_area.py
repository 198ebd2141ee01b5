#!/usr/bin/env python3
"""Compares a picture with an area of a screenshot, pixel for pixel.

usage: same_area.py SCREENSHOT X Y PICTURE
Exit 0 when PICTURE equals the area of SCREENSHOT at (X, Y) of PICTURE's
size; 1 (with the first differing pixels) otherwise.
"""
import sys

from PIL import Image


def main():
    shot = Image.open(sys.argv[1]).convert("RGB")
    x, y = int(sys.argv[2]), int(sys.argv[3])
    opened = Image.open(sys.argv[4])
    kind = opened.format
    pic = opened.convert("RGB")
    w, h = pic.size
    area = shot.crop((x, y, x + w, y + h))
    a, b = list(area.getdata()), list(pic.getdata())
    wrong = [(i % w, i // w, p, q) for i, (p, q) in enumerate(zip(a, b)) if p != q]
    print(f"{kind} {w}x{h}, {len(wrong)} pixels differ")
    for px in wrong[:5]:
        print("  at %d,%d screen %s picture %s" % px)
    return 0 if not wrong and w > 0 and h > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
