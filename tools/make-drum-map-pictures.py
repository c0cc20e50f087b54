#!/usr/bin/env python3
"""Writes the pictures of the Choose Drum Map dialog as 24-bit BMP files: the spin button's
arrows (bitmaps 802 and 803, 11 x 14), the five-line staff with the percussion clef (812,
36 x 69) and the eight note heads with their stems down (820-827, 18 x 32, the head's
centre on row 11). Black on white; run once, the pictures are kept in
Stv32App/resources/bitmaps."""
import importlib.util
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import bmp24  # noqa: E402

spec = importlib.util.spec_from_file_location('heads', HERE / 'make-drum-heads.py')
heads = importlib.util.module_from_spec(spec)
spec.loader.exec_module(heads)

WHITE, BLACK = (255, 255, 255), (0, 0, 0)


def to_rgb(img):
    return [[WHITE if v else BLACK for v in row] for row in img]


def arrow(up):
    img = bmp24.canvas(11, 14, WHITE)
    for i in range(4):
        y = 5 + i if up else 8 - i
        for x in range(5 - i, 6 + i):
            img[y][x] = BLACK
    return img


def staff():
    img = bmp24.canvas(36, 69, WHITE)
    for p in (2, 4, 6, 8, 10):          # the five lines; position p at y = 53 - 3p
        y = 53 - 3 * p
        for x in range(2, 34):
            img[y][x] = BLACK
    for x in (5, 6, 9, 10):             # the percussion clef: two thick bars across the middle lines
        for y in range(29, 42):
            img[y][x] = BLACK
    return img


# The dialog draws a head picture at y = 3 (14 - p) for staff position p, and
# the staff picture's line of position p lies at y = 53 - 3p: a head stands on
# its line when its centre is row 11 of its picture.
HEAD_CENTRE_ROW = 11
STEM_DOWN_HEIGHT = 32


def head_with_stem_down(draw):
    head = heads.blank()
    draw(head)
    shift = HEAD_CENTRE_ROW - int(heads.CY)
    img = [[1] * heads.W for _ in range(STEM_DOWN_HEIGHT)]
    for y, row in enumerate(head):
        for x, v in enumerate(row):
            if not v:
                img[y + shift][x] = 0
    for y in range(HEAD_CENTRE_ROW + 1, STEM_DOWN_HEIGHT):   # the stem down from the head's left side
        img[y][3] = 0
    return to_rgb(img)


def main(folder):
    out = Path(folder)
    bmp24.write_bmp(out / 'SpinUp.bmp', arrow(True))
    bmp24.write_bmp(out / 'SpinDown.bmp', arrow(False))
    bmp24.write_bmp(out / 'DrumStaff.bmp', staff())
    for kind, draw in enumerate(heads.KINDS):
        bmp24.write_bmp(out / f'DrumHeadDown{kind}.bmp', head_with_stem_down(draw))


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'Stv32App/resources/bitmaps')
