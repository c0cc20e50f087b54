#!/usr/bin/env python3
"""Writes the pictures of the Barline Types buttons as BMP files (20 x 28, black on white):
790-795 the left styles (normal, heavy-light with repeat dots, heavy-light, double, dashed,
none) at the start of a piece of staff, 796-801 the right styles (normal, light-heavy with
repeat dots, light-heavy, double, dashed, none) at its end. Drawn from geometry here; run
once, the pictures are kept in Stv32App/resources/bitmaps."""
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import bmp24  # noqa: E402

WHITE, BLACK = (255, 255, 255), (0, 0, 0)
W, H = 20, 28
LINES = [2, 8, 14, 20, 26]
OUT = HERE.parent / 'Stv32App' / 'resources' / 'bitmaps'


def staff():
    img = bmp24.canvas(W, H, WHITE)
    for y in LINES:
        for x in range(W):
            img[y][x] = BLACK
    return img


def bar(img, x, width=1, dashed=False):
    for y in range(LINES[0], LINES[-1] + 1):
        if dashed and (y - LINES[0]) % 4 >= 2:
            continue
        for dx in range(width):
            img[y][x + dx] = BLACK


def dots(img, x):
    for y in (11, 17):
        for dy in (-1, 0):
            for dx in (0, 1):
                img[y + dy][x + dx] = BLACK


def mirrored(img):
    return [list(reversed(row)) for row in img]


def styles():
    """The six pictures of a left barline; the right ones are their mirror images."""
    normal = staff()
    bar(normal, 3)
    repeat = staff()
    bar(repeat, 2, 3)
    bar(repeat, 7)
    dots(repeat, 10)
    heavy = staff()
    bar(heavy, 2, 3)
    bar(heavy, 7)
    double = staff()
    bar(double, 3)
    bar(double, 6)
    dashed = staff()
    bar(dashed, 3, dashed=True)
    return [normal, repeat, heavy, double, dashed, staff()]


def main():
    for i, img in enumerate(styles()):
        bmp24.write_bmp(OUT / f'BarlineLeft{i}.bmp', img)
        bmp24.write_bmp(OUT / f'BarlineRight{i}.bmp', mirrored(img))


if __name__ == '__main__':
    main()
