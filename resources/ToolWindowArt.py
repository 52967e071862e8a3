#!/usr/bin/env python3
"""Draws the pictures of the brush and colour windows beside this script.

brush/*.png: the brush window's face (tool buttons, preset buttons, save
button, size frame, bars and knob, the three switches, the background).
color/*.png: the colour window's hue arrow (Image2) and square ring (Image3).
Pure blue (0, 0, 255) is the key the windows leave out; keyed pictures are
drawn with hard edges so no pixel near the key takes a blue tint.
Standard library only.
"""

import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
KEY = (0, 0, 255)
SAMPLES = 4


def write_png(path, pixels):
    height = len(pixels)
    width = len(pixels[0])
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(png)


def canvas(width, height, colour):
    return [[colour for _ in range(width)] for _ in range(height)]


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def paint(img, shape, colour, x0=0, y0=0, soft=True):
    """Covers img with colour where shape(x, y) holds, supersampled when soft."""
    height = len(img)
    width = len(img[0])
    for y in range(height):
        for x in range(width):
            if soft:
                hits = sum(
                    1
                    for i in range(SAMPLES)
                    for j in range(SAMPLES)
                    if shape(x - x0 + (j + 0.5) / SAMPLES, y - y0 + (i + 0.5) / SAMPLES)
                )
                if hits:
                    img[y][x] = mix(img[y][x], colour, hits / SAMPLES ** 2)
            elif shape(x - x0 + 0.5, y - y0 + 0.5):
                img[y][x] = colour


def rect(x1, y1, x2, y2):
    return lambda x, y: x1 <= x < x2 and y1 <= y < y2


def rounded(x1, y1, x2, y2, r):
    def shape(x, y):
        if not (x1 <= x < x2 and y1 <= y < y2):
            return False
        cx = min(max(x, x1 + r), x2 - r)
        cy = min(max(y, y1 + r), y2 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return shape


def disc(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r1, r2):
    return lambda x, y: r1 * r1 <= (x - cx) ** 2 + (y - cy) ** 2 <= r2 * r2


def polygon(pts):
    def shape(px, py):
        inside = False
        n = len(pts)
        for i in range(n):
            x1, y1 = pts[i]
            x2, y2 = pts[(i + 1) % n]
            if (y1 > py) != (y2 > py) and px < x1 + (py - y1) * (x2 - x1) / (y2 - y1):
                inside = not inside
        return inside
    return shape


def segment(x1, y1, x2, y2, width):
    def shape(px, py):
        dx, dy = x2 - x1, y2 - y1
        length2 = dx * dx + dy * dy
        t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - x1) * dx + (py - y1) * dy) / length2))
        return math.hypot(px - (x1 + t * dx), py - (y1 + t * dy)) <= width / 2
    return shape


# Brush window.

FACE = (0xEE, 0xEE, 0xEA)
EDGE = (0x8C, 0x8C, 0x88)
INK = (0x2A, 0x2A, 0x30)
LIGHT = (0xFF, 0xFF, 0xFF)


def button_face(width, height):
    img = canvas(width, height, EDGE)
    paint(img, rect(1, 1, width - 1, height - 1), FACE, soft=False)
    for x in range(1, width - 1):
        img[1][x] = LIGHT
    for y in range(1, height - 1):
        img[y][1] = LIGHT
    return img


def tool_pen():
    img = button_face(32, 32)
    paint(img, segment(9, 23, 22, 10, 6.5), (0xF0, 0xC0, 0x40))
    paint(img, segment(20, 12, 23, 9, 6.5), (0xE8, 0x90, 0x98))
    paint(img, polygon([(6.0, 26.0), (7.2, 20.6), (11.4, 24.8)]), (0xE8, 0xC8, 0x90))
    paint(img, polygon([(6.0, 26.0), (6.5, 23.8), (8.2, 25.5)]), INK)
    return img


def tool_watercolor():
    img = button_face(32, 32)
    paint(img, segment(15, 17, 25, 7, 3.5), (0x9A, 0x64, 0x3C))
    paint(img, polygon([(8.0, 24.0), (11.0, 16.5), (15.5, 21.0)]), (0x50, 0x50, 0x58))
    paint(img, disc(22, 23, 4.2), (0x50, 0x90, 0xE0))
    paint(img, polygon([(22.0, 15.0), (18.4, 21.5), (25.6, 21.5)]), (0x50, 0x90, 0xE0))
    return img


def tool_blur():
    img = button_face(32, 32)
    for r, c in ((10.0, (0xC8, 0xDC, 0xF4)), (7.5, (0x98, 0xBC, 0xEC)), (5.0, (0x70, 0xA0, 0xE4))):
        paint(img, disc(16, 18, r), c)
    paint(img, disc(13, 15, 1.6), LIGHT)
    return img


def tool_eraser():
    img = button_face(32, 32)
    paint(img, polygon([(7, 20), (17, 10), (25, 18), (15, 28)]), (0xF0, 0xA0, 0xB0))
    paint(img, polygon([(7, 20), (11, 16), (19, 24), (15, 28)]), (0x60, 0x80, 0xC8))
    paint(img, segment(15, 28, 26, 28, 1.2), EDGE)
    return img


def save_button():
    img = button_face(18, 18)
    paint(img, rounded(3, 3, 15, 15, 1.2), (0x30, 0x48, 0x80))
    paint(img, rect(5, 3, 13, 8), (0xF4, 0xF4, 0xF4))
    paint(img, rect(10, 4, 12, 7), (0x30, 0x48, 0x80))
    paint(img, rect(5, 10, 13, 15), (0xB0, 0xB8, 0xC8))
    return img


def arrow_zone(img, x0, pointing_left):
    paint(img, rect(x0, 0, x0 + 10, 13), EDGE, soft=False)
    paint(img, rect(x0 + 1, 1, x0 + 9, 12), FACE, soft=False)
    if pointing_left:
        tri = polygon([(x0 + 2.5, 6.5), (x0 + 7.0, 2.5), (x0 + 7.0, 10.5)])
    else:
        tri = polygon([(x0 + 7.5, 6.5), (x0 + 3.0, 2.5), (x0 + 3.0, 10.5)])
    paint(img, tri, INK, soft=False)


def bar(width):
    img = canvas(width, 13, KEY)
    arrow_zone(img, 0, True)
    arrow_zone(img, width - 10, False)
    for x in range(10, width - 10):
        img[0][x] = EDGE
        img[12][x] = EDGE
    # A tick every 10 track pixels along the bottom edge.
    for x in range(10, width - 9, 10):
        img[11][x] = EDGE
    return img


def knob():
    img = canvas(9, 8, KEY)
    paint(img, polygon([(0, 0), (9, 0), (9, 4), (4.5, 8), (0, 4)]), INK, soft=False)
    paint(img, polygon([(1, 1), (8, 1), (8, 3.6), (4.5, 6.6), (1, 3.6)]), (0xF6, 0xF6, 0xF6),
          soft=False)
    return img


def size_frame():
    img = canvas(84, 84, EDGE)
    paint(img, rect(1, 1, 83, 83), (0xB8, 0xB8, 0xB4), soft=False)
    for i in range(84):
        img[83][i] = LIGHT
        img[i][83] = LIGHT
    return img


def preset(width, selected):
    img = canvas(width, 13, KEY)
    outer = (0xB0, 0x60, 0x10) if selected else EDGE
    inner = (0xF8, 0xB0, 0x50) if selected else (0xE2, 0xE2, 0xDE)
    paint(img, rounded(0, 0, width, 13, 3), outer, soft=False)
    paint(img, rounded(1, 1, width - 1, 12, 2), inner, soft=False)
    paint(img, disc(width / 2, 6.5, 2.2), outer, soft=False)
    return img


SWITCH_ON = (0xB8, 0xE4, 0xA8)
SWITCH_OFF = (0xD8, 0xD8, 0xD4)


def switch(on, glyph):
    img = canvas(25, 13, EDGE)
    paint(img, rect(1, 1, 24, 12), SWITCH_ON if on else SWITCH_OFF, soft=False)
    lamp = (0x30, 0xA0, 0x30) if on else (0x90, 0x90, 0x90)
    paint(img, disc(4.5, 6.5, 2.0), lamp)
    glyph(img, INK if on else (0x88, 0x88, 0x88))
    return img


def glyph_size(img, colour):
    paint(img, disc(11.5, 6.5, 1.8), colour)
    paint(img, disc(19.0, 6.5, 3.8), colour)


def glyph_trans(img, colour):
    paint(img, disc(11.5, 6.5, 3.2), mix(colour, SWITCH_OFF, 0.65))
    paint(img, disc(19.0, 6.5, 3.2), colour)


def glyph_edge(img, colour):
    for r, t in ((4.4, 0.75), (3.6, 0.5), (2.6, 0.0)):
        paint(img, disc(15.5, 6.5, r), mix(colour, SWITCH_OFF, t))


def background():
    img = canvas(200, 128, FACE)
    for y in range(128):
        shade = mix((0xE6, 0xE6, 0xE2), (0xD2, 0xD2, 0xCE), y / 127)
        for x in range(200):
            img[y][x] = shade
    for x in range(33, 200):
        img[15][x] = (0xC0, 0xC0, 0xBC)
    return img


# Colour window.


def hue_marker():
    img = canvas(6, 11, KEY)
    paint(img, polygon([(0, 5.5), (6, 0), (6, 11)]), (0, 0, 0), soft=False)
    paint(img, polygon([(1.8, 5.5), (5, 2.6), (5, 8.4)]), (0xFF, 0xFF, 0xFF), soft=False)
    return img


def square_marker():
    img = canvas(11, 11, KEY)
    paint(img, ring(5.5, 5.5, 3.6, 5.5), (0, 0, 0), soft=False)
    paint(img, ring(5.5, 5.5, 2.4, 3.6), (0xFF, 0xFF, 0xFF), soft=False)
    return img


PICTURES = {
    "brush/PenImage.png": tool_pen,
    "brush/WCImage.png": tool_watercolor,
    "brush/BlurImage.png": tool_blur,
    "brush/EraseImage.png": tool_eraser,
    "brush/SaveImage.png": save_button,
    "brush/SizeBarImage.png": lambda: bar(100),
    "brush/SizeBar2Image.png": lambda: bar(70),
    "brush/BarPosImage.png": knob,
    "brush/SizeBGImage.png": size_frame,
    "brush/CheckedImage.png": lambda: preset(26, True),
    "brush/Checked2Image.png": lambda: preset(24, False),
    "brush/IfSizeImage.png": lambda: switch(True, glyph_size),
    "brush/IfSize2Image.png": lambda: switch(False, glyph_size),
    "brush/IfTransImage.png": lambda: switch(True, glyph_trans),
    "brush/IfTrans2Image.png": lambda: switch(False, glyph_trans),
    "brush/IfEdgeImage.png": lambda: switch(True, glyph_edge),
    "brush/IfEdge2Image.png": lambda: switch(False, glyph_edge),
    "brush/BGImage.png": background,
    "color/Image2.png": hue_marker,
    "color/Image3.png": square_marker,
}


def main():
    for name, draw in PICTURES.items():
        write_png(os.path.join(HERE, name), draw())


if __name__ == "__main__":
    main()
