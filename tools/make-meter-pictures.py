#!/usr/bin/env python3
"""Writes the pictures of the Time Signature dialog's meter buttons as BMP files (20 x 28, black
on white, a piece of staff with the meter on it): 780 common time, 781 cut time, 782 2/4, 783 3/4,
784 4/4, 785 6/8. Drawn from geometry here; run once, the pictures are kept in
Stv32App/resources/bitmaps."""
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import bmp24  # noqa: E402

WHITE, BLACK = (255, 255, 255), (0, 0, 0)
W, H = 20, 28
LINES = [2, 8, 14, 20, 26]
OUT = HERE.parent / 'Stv32App' / 'resources' / 'bitmaps'

# Digits 5 wide and 6 tall, drawn twice as large.
DIGITS = {
    '2': ['01110', '10001', '00010', '00100', '01000', '11111'],
    '3': ['11110', '00001', '01110', '00001', '00001', '11110'],
    '4': ['00010', '00110', '01010', '10010', '11111', '00010'],
    '6': ['01110', '10000', '11110', '10001', '10001', '01110'],
    '8': ['01110', '10001', '01110', '10001', '10001', '01110'],
}
# The C of common time, 10 wide and 12 tall.
COMMON = [
    '0011111100',
    '0111111110',
    '1110000111',
    '1100000011',
    '1100000000',
    '1100000000',
    '1100000000',
    '1100000000',
    '1100000011',
    '1110000111',
    '0111111110',
    '0011111100',
]


def staff():
    img = bmp24.canvas(W, H, WHITE)
    for y in LINES:
        for x in range(W):
            img[y][x] = BLACK
    return img


def put(img, rows, left, top, scale):
    for r, row in enumerate(rows):
        for c, bit in enumerate(row):
            for dy in range(scale):
                for dx in range(scale):
                    img[top + r * scale + dy][left + c * scale + dx] = BLACK if bit == '1' else WHITE


def numbers(top, bottom):
    img = staff()
    put(img, DIGITS[top], 5, 2, 2)
    put(img, DIGITS[bottom], 5, 15, 2)
    return img


def common(cut):
    img = staff()
    put(img, COMMON, 5, 8, 1)
    if cut:
        for y in range(4, 24):
            img[y][10] = BLACK
    return img


def main():
    pictures = [common(False), common(True), numbers('2', '4'), numbers('3', '4'), numbers('4', '4'),
                numbers('6', '8')]
    for i, img in enumerate(pictures):
        bmp24.write_bmp(OUT / f'Meter{i}.bmp', img)


if __name__ == '__main__':
    main()
