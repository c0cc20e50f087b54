#!/usr/bin/env python3
"""Writes picture 711 of the Spacing Defaults dialog (200 x 72, 24-bit BMP): the start of a
staff after a barline, with a clef, a key signature, a time signature and the first note, and
under it the four measure spacing values numbered 1 to 4: the room after the clef, after the
key signature, after the time signature and before the first note.
Drawn from geometry here; run once, the picture is kept in Stv32App/resources/bitmaps."""
import math
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import bmp24  # noqa: E402

FACE = (212, 208, 200)
BLACK = (0, 0, 0)
BLUE = (0, 0, 200)
W, H = 200, 72
TOP, GAP = 8, 7                      # the top staff line and the line distance

DIGITS = {
    '1': ["010", "110", "010", "010", "111"],
    '2': ["111", "001", "111", "100", "111"],
    '3': ["111", "001", "111", "001", "111"],
    '4': ["101", "101", "111", "001", "001"],
}


def dot(img, x, y, colour=BLACK):
    if 0 <= y < H and 0 <= x < W:
        img[y][x] = colour


def hline(img, x0, x1, y, colour=BLACK):
    for x in range(x0, x1 + 1):
        dot(img, x, y, colour)


def vline(img, x, y0, y1, colour=BLACK):
    for y in range(y0, y1 + 1):
        dot(img, x, y, colour)


def digit(img, ch, x, y, colour=BLACK, scale=1):
    for r, row in enumerate(DIGITS[ch]):
        for c, bit in enumerate(row):
            if bit == '1':
                for dy in range(scale):
                    for dx in range(scale):
                        dot(img, x + c * scale + dx, y + r * scale + dy, colour)


def ellipse(img, cx, cy, rx, ry, tilt=-20):
    t = math.radians(tilt)
    for y in range(H):
        for x in range(W):
            dx, dy = x + 0.5 - cx, y + 0.5 - cy
            u = dx * math.cos(t) - dy * math.sin(t)
            v = dx * math.sin(t) + dy * math.cos(t)
            if (u / rx) ** 2 + (v / ry) ** 2 <= 1:
                img[y][x] = BLACK


def clef(img, x):
    # A G clef drawn as a spiral around the second line with its stroke.
    cx, cy = x + 6, TOP + 3 * GAP
    for i in range(400):
        a = i / 400 * 3.2 * math.pi
        r = 1.5 + a * 1.0
        dot(img, int(round(cx + r * math.cos(a))), int(round(cy - r * math.sin(a))))
    vline(img, x + 8, TOP - 4, TOP + 4 * GAP + 6)
    vline(img, x + 9, TOP - 4, TOP + 4 * GAP + 6)
    ellipse(img, x + 6, TOP + 4 * GAP + 6, 2.2, 2.0, 0)


def sharp(img, x, y):
    vline(img, x + 1, y - 6, y + 5)
    vline(img, x + 4, y - 5, y + 6)
    for dy in (-2, 2):
        for i in range(7):
            dot(img, x + i, y + dy - i // 3)
            dot(img, x + i, y + dy + 1 - i // 3)


def dimension(img, x0, x1, y, number):
    vline(img, x0, y - 3, y + 3, BLUE)
    vline(img, x1, y - 3, y + 3, BLUE)
    hline(img, x0, x1, y, BLUE)
    digit(img, number, (x0 + x1) // 2 - 1, y + 5, BLUE)


def picture():
    img = bmp24.canvas(W, H, FACE)
    for i in range(5):
        hline(img, 4, W - 6, TOP + i * GAP)
    bottom = TOP + 4 * GAP
    vline(img, 4, TOP, bottom)                    # the barline
    clef_x, key_x, time_x, note_x = 16, 56, 92, 150
    clef(img, clef_x)
    sharp(img, key_x, TOP)                        # F sharp on the top line
    sharp(img, key_x + 10, TOP + int(1.5 * GAP))  # C sharp in the third space
    digit(img, '4', time_x, TOP + 2, BLACK, 2)
    digit(img, '4', time_x, TOP + 2 * GAP + 2, BLACK, 2)
    ellipse(img, note_x + 4, TOP + 3 * GAP, 4.4, 3.0)
    vline(img, note_x + 8, TOP + 3 * GAP - 24, TOP + 3 * GAP)
    y = bottom + 12
    dimension(img, clef_x + 12, key_x - 2, y, '1')
    dimension(img, key_x + 18, time_x - 2, y, '2')
    dimension(img, time_x + 8, note_x - 24, y, '3')
    dimension(img, note_x - 20, note_x - 1, y, '4')
    return img


if __name__ == '__main__':
    out = HERE.parent / 'Stv32App' / 'resources' / 'bitmaps' / 'MeasureSpacing.bmp'
    bmp24.write_bmp(out, picture())
    print(out)
