#!/usr/bin/env python3
"""Draws the tool palette picture, ToolPalette.png beside this script.

63 x 151 pixels: two columns of cells 30 pixels wide at x 1 and 32, six rows
24 pixels high at y 1, 26, 51, 76, 101 and 126, grey lines between them.
Rows: pen | move layer, eyedropper | straight line, rectangle fill | erase,
polygon fill | erase, hand | rotate view, zoom in | zoom out.
Each pixel is the mean of 4 x 4 samples. Standard library only.
"""

import math
import os
import struct
import zlib

WIDTH, HEIGHT = 63, 151
CELL_W, CELL_H = 30, 24
SAMPLES = 4

LINE = (0x9C, 0x9C, 0x9C)
FACE = (0xF2, 0xF2, 0xF2)
INK = (0x26, 0x26, 0x2E)
BLUE = (0x3A, 0x78, 0xD0)
WOOD = (0xE8, 0xC8, 0x90)
PINK = (0xE8, 0x90, 0x98)
GLASS = (0xDC, 0xEC, 0xFF)
SKIN = (0xF4, 0xD2, 0xB0)
CHECK_LIGHT = (0xFF, 0xFF, 0xFF)
CHECK_DARK = (0xC4, 0xC4, 0xC4)


def seg_dist(px, py, x1, y1, x2, y2):
    dx, dy = x2 - x1, y2 - y1
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - x1) * dx + (py - y1) * dy) / length2))
    return math.hypot(px - (x1 + t * dx), py - (y1 + t * dy))


def inside_poly(px, py, pts):
    inside = False
    n = len(pts)
    for i in range(n):
        x1, y1 = pts[i]
        x2, y2 = pts[(i + 1) % n]
        if (y1 > py) != (y2 > py) and px < x1 + (py - y1) * (x2 - x1) / (y2 - y1):
            inside = not inside
    return inside


# Shapes: functions of a cell point giving a colour or None.
def seg(x1, y1, x2, y2, width, colour):
    return lambda x, y: colour if seg_dist(x, y, x1, y1, x2, y2) <= width / 2 else None


def poly(pts, colour, grow=0.0):
    def shape(x, y):
        if inside_poly(x, y, pts):
            return colour
        if grow > 0:
            n = len(pts)
            for i in range(n):
                if seg_dist(x, y, *pts[i], *pts[(i + 1) % n]) <= grow:
                    return colour
        return None
    return shape


def outline(pts, width, colour):
    n = len(pts)
    return [seg(*pts[i], *pts[(i + 1) % n], width, colour) for i in range(n)]


def disk(cx, cy, r, colour):
    return lambda x, y: colour if math.hypot(x - cx, y - cy) <= r else None


def ring(cx, cy, r, width, colour, a0=None, a1=None):
    def shape(x, y):
        if abs(math.hypot(x - cx, y - cy) - r) > width / 2:
            return None
        if a0 is not None:
            a = math.atan2(y - cy, x - cx) % (2 * math.pi)
            if not (a0 <= a <= a1 or a0 <= a + 2 * math.pi <= a1):
                return None
        return colour
    return shape


def rect(x0, y0, x1, y1, colour):
    return lambda x, y: colour if x0 <= x <= x1 and y0 <= y <= y1 else None


def checker(inside, size):
    def shape(x, y):
        if not inside(x, y):
            return None
        return CHECK_DARK if (int(x // size) + int(y // size)) % 2 else CHECK_LIGHT
    return shape


def in_poly(pts):
    return lambda x, y: inside_poly(x, y, pts)


def in_rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def pen():
    a, b = (8.5, 17.5), (22.5, 3.5)
    n = (math.sqrt(0.5), math.sqrt(0.5))
    h = 2.4
    tip = (4.0, 22.0)
    wood = [(a[0] + n[0] * h, a[1] + n[1] * h), (a[0] - n[0] * h, a[1] - n[1] * h), tip]
    return [
        seg(*a, *b, 2 * h + 1.6, INK),
        poly(wood, INK, 0.8),
        seg(*a, *b, 2 * h, BLUE),
        seg(20.6, 5.4, 23.0, 3.0, 2 * h, PINK),
        poly(wood, WOOD),
        disk(5.0, 21.0, 1.5, INK),
    ]


def move():
    shapes = [seg(15, 4, 15, 20, 2, INK), seg(5, 12, 25, 12, 2, INK)]
    for pts in (
        [(15, 0.8), (11, 5.5), (19, 5.5)],
        [(15, 23.2), (11, 18.5), (19, 18.5)],
        [(2.5, 12), (7.5, 8), (7.5, 16)],
        [(27.5, 12), (22.5, 8), (22.5, 16)],
    ):
        shapes.append(poly(pts, INK))
    return shapes


def eyedropper():
    return [
        seg(6.5, 18.5, 19.5, 5.5, 4.6, INK),
        seg(6.5, 18.5, 19.5, 5.5, 2.6, GLASS),
        seg(7.5, 17.5, 12.0, 13.0, 2.6, BLUE),
        seg(16.0, 5.0, 21.0, 10.0, 2.4, INK),
        disk(22.5, 3.5, 3.6, INK),
        disk(4.5, 21.0, 1.7, BLUE),
    ]


def line():
    return [
        seg(6, 19, 24, 5, 1.8, INK),
        disk(6, 19, 2.0, BLUE),
        disk(24, 5, 2.0, BLUE),
    ]


def rect_fill():
    return [rect(5, 4, 25, 20, INK), rect(6.5, 5.5, 23.5, 18.5, BLUE)]


def rect_erase():
    return [rect(5, 4, 25, 20, INK), checker(in_rect(6.5, 5.5, 23.5, 18.5), 3)]


POLYGON = [(15, 2.5), (26, 9), (22.5, 21), (8, 20), (4, 10)]


def polygon_fill():
    return [poly(POLYGON, BLUE)] + outline(POLYGON, 1.6, INK)


def polygon_erase():
    return [checker(in_poly(POLYGON), 3)] + outline(POLYGON, 1.6, INK)


def hand():
    fingers = [
        (10.2, 12, 10.2, 5.5),
        (13.6, 11, 13.6, 3.2),
        (17.0, 11, 17.0, 3.6),
        (20.4, 12, 20.4, 6.0),
        (8.6, 16.5, 4.8, 12.0),
    ]
    palm = [(8.6, 10), (22.0, 10), (22.0, 16.5), (18.5, 21.8), (11.0, 21.8), (8.0, 17.5)]
    shapes = [seg(*f, 4.6, INK) for f in fingers] + [poly(palm, INK, 0.8)]
    shapes += [seg(*f, 3.0, SKIN) for f in fingers] + [poly(palm, SKIN)]
    return shapes


def rotate():
    cx, cy, r = 15.0, 12.0, 7.0
    a0, a1 = math.radians(-40) % (2 * math.pi), math.radians(-40) % (2 * math.pi) + math.radians(290)
    end = a1
    px, py = cx + r * math.cos(end), cy + r * math.sin(end)
    tx, ty = -math.sin(end), math.cos(end)  # direction of a growing angle
    rx, ry = math.cos(end), math.sin(end)
    head = [(px + rx * 3.6, py + ry * 3.6), (px - rx * 3.6, py - ry * 3.6),
            (px + tx * 4.2, py + ty * 4.2)]
    return [ring(cx, cy, r, 2.2, INK, a0, a1), poly(head, INK), disk(cx, cy, 1.4, BLUE)]


def magnifier(plus):
    shapes = [
        seg(16.5, 14.5, 23.5, 21.5, 3.6, INK),
        disk(12, 10, 6.8, INK),
        disk(12, 10, 5.2, GLASS),
        seg(9, 10, 15, 10, 1.6, INK),
    ]
    if plus:
        shapes.append(seg(12, 7, 12, 13, 1.6, INK))
    return shapes


CELLS = [
    [pen, move],
    [eyedropper, line],
    [rect_fill, rect_erase],
    [polygon_fill, polygon_erase],
    [hand, rotate],
    [lambda: magnifier(True), lambda: magnifier(False)],
]


def cell_pixel(shapes, px, py):
    total = [0, 0, 0]
    for j in range(SAMPLES):
        for i in range(SAMPLES):
            x, y = px + (i + 0.5) / SAMPLES, py + (j + 0.5) / SAMPLES
            colour = FACE
            for shape in shapes:
                c = shape(x, y)
                if c is not None:
                    colour = c
            for k in range(3):
                total[k] += colour[k]
    n = SAMPLES * SAMPLES
    return tuple((t + n // 2) // n for t in total)


def draw():
    pixels = [[LINE] * WIDTH for _ in range(HEIGHT)]
    for row, pair in enumerate(CELLS):
        for column, icon in enumerate(pair):
            shapes = icon()
            x0, y0 = 1 + 31 * column, 1 + 25 * row
            for py in range(CELL_H):
                for px in range(CELL_W):
                    pixels[y0 + py][x0 + px] = cell_pixel(shapes, px, py)
    return pixels


def png(pixels):
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


if __name__ == "__main__":
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "ToolPalette.png")
    with open(out, "wb") as f:
        f.write(png(draw()))
