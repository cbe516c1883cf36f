#!/usr/bin/env python3
"""Checks a screenshot (binary PPM) of the editor at its design size against colours the design fixes.

The editor is found by its red swatch (pure red with the green and blue swatches beside it, so red
painted on the map cannot mislead it), so the check does not depend on where the window manager put
the window or how tall its title bar is.
With --at, the editor must be found exactly there: a screenshot of a plug-in's view alone has the
editor at its origin (--at 0,0).
Usage: check_editor_screenshot.py SCREENSHOT.ppm [--at X,Y]
"""
import sys

# Swatch centres in content coordinates and their colours.
SWATCH_ORIGIN = (1015, 282)
SWATCH_PITCH = 20
SWATCH_SIZE = 17
SWATCHES = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0),
            (255, 0, 255), (0, 255, 255), (255, 255, 255), (153, 153, 153)]

# Oscillator panels R, G, B: top left corner, pitch between panels and size in content
# coordinates, and the light colour each panel is filled with.
OSC_PANEL_ORIGIN = (33, 98)
OSC_PANEL_PITCH = 154
OSC_PANEL_SIZE = (527, 140)
OSC_PANEL_COLOURS = [(0xf2, 0x94, 0xa8), (0x96, 0xf0, 0x9f), (0x8d, 0xdc, 0xf0)]
# How far inside a panel's corners its fill is sampled, clear of every control on it.
PANEL_INSET = 2

PANEL = (0xc4, 0xc9, 0xc9)
WHEEL_PANEL = (0x2a, 0x2a, 0x30)
# The header bar's gradient runs from (15, 0) in 0xc8c8c8 to (1185, 0) in 0x6a6a6a.
HEADER_ROW = 16
HEADER_FROM, HEADER_TO = (15, 0xc8), (1185, 0x6a)
# A separator line: the ink 0x4a4a50 at a quarter over the panel.
SEPARATOR = (166, 169, 171)


def header_grey(x):
    (x0, g0), (x1, g1) = HEADER_FROM, HEADER_TO
    return round(g0 + (g1 - g0) * (x - x0) / (x1 - x0))


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            while data[pos:pos + 1] not in (b"\n", b""):
                pos += 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    if fields[0] != b"P6" or int(fields[3]) != 255:
        raise SystemExit("not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:]


class Picture:
    def __init__(self, path):
        self.width, self.height, self.pixels = read_ppm(path)

    def at(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])


def beside_swatches(picture, x, y):
    """True where the green and blue swatches follow a red pixel at the swatches' pitch."""
    if x + 2 * SWATCH_PITCH >= picture.width:
        return False
    return picture.at(x + SWATCH_PITCH, y) == SWATCHES[1] and picture.at(x + 2 * SWATCH_PITCH, y) == SWATCHES[2]


def find_origin(picture):
    xs, ys = [], []
    red = bytes((255, 0, 0))
    for y in range(picture.height):
        row = picture.pixels[y * picture.width * 3:(y + 1) * picture.width * 3]
        start = 0
        while True:
            i = row.find(red, start)
            if i < 0:
                break
            if i % 3 == 0 and beside_swatches(picture, i // 3, y):
                xs.append(i // 3)
                ys.append(y)
            start = i + 1
    if not xs:
        raise SystemExit("FAIL: no red swatch on the screen: the editor is not shown")
    centre_x = (min(xs) + max(xs)) / 2.0
    centre_y = (min(ys) + max(ys)) / 2.0
    # Pixel indices: the swatch's pixels 0..16 have their middle at index 8.
    middle = SWATCH_SIZE // 2
    return round(centre_x - SWATCH_ORIGIN[0] - middle), round(centre_y - SWATCH_ORIGIN[1] - middle)


def main():
    arguments = sys.argv[1:]
    expected_origin = None
    if len(arguments) == 3 and arguments[1] == "--at":
        expected_origin = tuple(int(v) for v in arguments[2].split(","))
        del arguments[1:]
    if len(arguments) != 1:
        raise SystemExit("usage: check_editor_screenshot.py SCREENSHOT.ppm [--at X,Y]")
    picture = Picture(arguments[0])
    origin = find_origin(picture)
    failures = []
    if expected_origin is not None and origin != expected_origin:
        failures.append("editor at (%d, %d), expected at (%d, %d)" % (origin + expected_origin))

    def expect(name, x, y, colour, tolerance=0):
        got = picture.at(origin[0] + x, origin[1] + y)
        if any(abs(g - c) > tolerance for g, c in zip(got, colour)):
            failures.append("%s at (%d, %d): got %s, expected %s" % (name, x, y, got, colour))

    for i, colour in enumerate(SWATCHES):
        centre = SWATCH_SIZE // 2
        expect("swatch %d" % i, SWATCH_ORIGIN[0] + SWATCH_PITCH * i + centre, SWATCH_ORIGIN[1] + centre, colour)

    for i, colour in enumerate(OSC_PANEL_COLOURS):
        left, top = OSC_PANEL_ORIGIN[0], OSC_PANEL_ORIGIN[1] + OSC_PANEL_PITCH * i
        right, bottom = left + OSC_PANEL_SIZE[0] - 1, top + OSC_PANEL_SIZE[1] - 1
        expect("oscillator panel %d" % i, left + PANEL_INSET, top + PANEL_INSET, colour)
        expect("oscillator panel %d" % i, right - PANEL_INSET, bottom - PANEL_INSET, colour)

    expect("right panel", 1010, 540, PANEL)
    expect("bottom panel", 40, 660, PANEL)
    expect("bottom panel, far corner", 1170, 664, PANEL)
    expect("wheel panel", 36, 683, WHEEL_PANEL)
    for x in (100, 600, 1150):
        grey = header_grey(x)
        expect("header bar", x, HEADER_ROW, (grey, grey, grey), tolerance=3)
    expect("separator after Volume env", 228, 620, SEPARATOR, tolerance=2)

    print("editor found at (%d, %d) on a %d x %d screen" % (origin[0], origin[1], picture.width, picture.height))
    if failures:
        print("FAIL:\n  " + "\n  ".join(failures))
        return 1
    print("every checked pixel matches")
    return 0


if __name__ == "__main__":
    sys.exit(main())
