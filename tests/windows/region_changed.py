#!/usr/bin/env python3
"""Tells whether an area of two screenshots (binary PPMs of the same size) differs.

Usage: region_changed.py BEFORE.ppm AFTER.ppm X Y WIDTH HEIGHT
Exits 0 when some pixel of the area differs, 1 when the area is the same, 2 on bad input.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "plugin"))
from check_editor_screenshot import Picture  # noqa: E402


def main():
    if len(sys.argv) != 7:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    before, after = Picture(sys.argv[1]), Picture(sys.argv[2])
    x, y, width, height = (int(v) for v in sys.argv[3:7])
    if (before.width, before.height) != (after.width, after.height) or x < 0 or y < 0 \
            or x + width > before.width or y + height > before.height:
        print("region_changed: the area does not lie inside both screenshots", file=sys.stderr)
        return 2
    row = width * 3
    for line in range(y, y + height):
        start = (line * before.width + x) * 3
        if before.pixels[start:start + row] != after.pixels[start:start + row]:
            return 0
    return 1


if __name__ == "__main__":
    sys.exit(main())
