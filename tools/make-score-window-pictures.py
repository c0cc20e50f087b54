#!/usr/bin/env python3
"""Draws the score window's pictures: the zoom box and zoom arrow of the header bar
(raised and pressed), the line marker of lyric and chord entry with its mask, and the
cursors of the header's second tool (eraser) and of an armed zoom (magnifier).
Writes them into Stv32App/resources/bitmaps and Stv32App/resources/cursors."""
import os

from bmp24 import canvas, write_bmp
from cursor32 import write_cursor

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.join(HERE, '..', 'Stv32App', 'resources')

FACE = (200, 225, 250)        # light blue button face
PRESSED = (190, 190, 190)     # grey pressed face
INK = (0, 0, 0)
WHITE = (255, 255, 255)


def magnifier(p, cx, cy, radius, colour):
    for y in range(len(p)):
        for x in range(len(p[0])):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if radius - 1.0 <= d <= radius + 0.5:
                p[y][x] = colour
    for k in range(5):
        for t in (0, 1):
            x = cx + radius - 1 + k + t
            y = cy + radius - 1 + k
            if 0 <= y < len(p) and 0 <= x < len(p[0]):
                p[y][x] = colour


def zoom_box(face, dx):
    p = canvas(38, 22, face)
    magnifier(p, 15 + dx, 8 + dx, 5, INK)
    return p


def zoom_arrow(face, dx):
    p = canvas(15, 22, face)
    for col in range(4):
        for y in range(8 + col + dx, 15 - col + dx):
            p[y][5 + col + dx] = INK
    return p


def line_marker():
    image = canvas(12, 22, INK)
    mask = canvas(12, 24, WHITE)
    for y in range(16):
        half = y if y < 8 else 15 - y
        for x in range(0, 4 + half):
            image[y][x] = (0, 0, 200)
            mask[y][x] = INK
    return image, mask


def eraser_rows():
    rows = [' ' * 32 for _ in range(32)]
    for y in range(4, 18):
        line = list(rows[y])
        for x in range(4 + (y - 4), 14 + (y - 4)):
            if x < 32:
                edge = y in (4, 17) or x in (4 + (y - 4), 13 + (y - 4))
                line[x] = '#' if edge else ('o' if y < 11 else '#')
        rows[y] = ''.join(line)
    return rows


def magnifier_rows():
    rows = [[' '] * 32 for _ in range(32)]
    cx, cy, r = 10, 10, 7
    for y in range(32):
        for x in range(32):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if r - 1.5 <= d <= r + 0.5:
                rows[y][x] = '#'
            elif d < r - 1.5:
                rows[y][x] = 'o'
    for k in range(9):
        for t in (0, 1, 2):
            x, y = 15 + k + t, 15 + k
            if x < 32 and y < 32:
                rows[y][x] = '#'
    for x in range(7, 14):
        rows[10][x] = '#'
    for y in range(7, 14):
        rows[y][10] = '#'
    return [''.join(r) for r in rows]


def main():
    bitmaps = os.path.join(RES, 'bitmaps')
    cursors = os.path.join(RES, 'cursors')
    os.makedirs(bitmaps, exist_ok=True)
    os.makedirs(cursors, exist_ok=True)
    write_bmp(os.path.join(bitmaps, 'ZoomBox.bmp'), zoom_box(FACE, 0))
    write_bmp(os.path.join(bitmaps, 'ZoomBoxPressed.bmp'), zoom_box(PRESSED, 1))
    write_bmp(os.path.join(bitmaps, 'ZoomArrow.bmp'), zoom_arrow(FACE, 0))
    write_bmp(os.path.join(bitmaps, 'ZoomArrowPressed.bmp'), zoom_arrow(PRESSED, 1))
    image, mask = line_marker()
    write_bmp(os.path.join(bitmaps, 'LineMarker.bmp'), image)
    write_bmp(os.path.join(bitmaps, 'LineMarkerMask.bmp'), mask)
    write_cursor(os.path.join(cursors, 'Eraser.cur'), eraser_rows(), (4, 17))
    write_cursor(os.path.join(cursors, 'Zoom.cur'), magnifier_rows(), (10, 10))


if __name__ == '__main__':
    main()
