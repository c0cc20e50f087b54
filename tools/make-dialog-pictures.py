#!/usr/bin/env python3
"""Writes the pictures of the shadow buttons, the score colour preview and the About box as
BMP files:
- 786 (5 x 3), the shadow button's menu arrow; 787 (9 x 7), its "more" chevrons;
- the colour preview's stencils, black on white (the preview paints a colour where they are
  black): 2100 the staff (168 x 25), 2101 a note with its stem up and 2102 one with its stem
  down (9 x 24), 2103 the inactive-voice sample (a small rest, 7 x 16), 2104 the other-symbol
  sample (an accent over a fermata, 13 x 16), 2107 the check mark of a changed item (7 x 7),
  2110 to 2117 the voice numbers 1 to 8 (5 x 7) and 1704 the treble clef (13 x 40);
- 3512 the About box's picture (24-bit, 140 x 140) and 673 the same picture with 8 bits per
  pixel, whose colour table gives the box its palette.
Drawn from geometry here; run once, the pictures are kept in Stv32App/resources/bitmaps."""
import math
import struct
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import bmp24  # noqa: E402

WHITE, BLACK = (255, 255, 255), (0, 0, 0)


def stencil(w, h):
    return bmp24.canvas(w, h, WHITE)


def dot(img, x, y, colour=BLACK):
    if 0 <= y < len(img) and 0 <= x < len(img[0]):
        img[y][x] = colour


def line(img, x0, y0, x1, y1, colour=BLACK):
    steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
    for i in range(steps + 1):
        t = i / steps
        dot(img, int(round(x0 + (x1 - x0) * t)), int(round(y0 + (y1 - y0) * t)), colour)


def fill(img, inside, colour=BLACK):
    for y in range(len(img)):
        for x in range(len(img[0])):
            if inside(x + 0.5, y + 0.5):
                img[y][x] = colour


def head(img, cx, cy):
    tilt = math.radians(-20)

    def inside(x, y):
        dx, dy = x - cx, y - cy
        u = dx * math.cos(tilt) - dy * math.sin(tilt)
        v = dx * math.sin(tilt) + dy * math.cos(tilt)
        return (u / 4.4) ** 2 + (v / 3.0) ** 2 <= 1
    fill(img, inside)


def menu_arrow():
    img = stencil(5, 3)
    for row in range(3):
        for x in range(row, 5 - row):
            img[row][x] = BLACK
    return img


def more_chevrons():
    img = stencil(9, 7)
    for start in (0, 4):
        for i in range(4):
            dot(img, start + i, i)
            dot(img, start + i, 6 - i)
    return img


def staff():
    img = stencil(168, 25)
    for y in range(0, 25, 6):
        for x in range(168):
            img[y][x] = BLACK
    return img


def note(up):
    img = stencil(9, 24)
    if up:
        head(img, 4.5, 20.5)
        for y in range(0, 20):
            dot(img, 8, y)
    else:
        head(img, 4.5, 3.5)
        for y in range(4, 24):
            dot(img, 0, y)
    return img


def quarter_rest():
    img = stencil(7, 16)
    for (x0, y0, x1, y1) in ((1, 0, 5, 5), (5, 5, 2, 9), (2, 9, 5, 12), (5, 12, 1, 13), (1, 13, 3, 15)):
        line(img, x0, y0, x1, y1)
        line(img, x0 + 1, y0, x1 + 1, y1)
    return img


def accent_and_fermata():
    img = stencil(13, 16)
    line(img, 2, 0, 10, 3)
    line(img, 10, 3, 2, 6)
    for a in range(0, 181, 3):
        t = math.radians(a)
        dot(img, int(round(6 + 6 * math.cos(t))), int(round(15 - 6 * math.sin(t))))
    dot(img, 6, 13)
    dot(img, 6, 14)
    return img


def check_mark():
    img = stencil(7, 7)
    line(img, 0, 3, 2, 6)
    line(img, 2, 6, 6, 0)
    line(img, 1, 3, 3, 6)
    return img


DIGITS = {
    '1': ["..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."],
    '2': [".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"],
    '3': [".###.", "#...#", "....#", "..##.", "....#", "#...#", ".###."],
    '4': ["...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."],
    '5': ["#####", "#....", "####.", "....#", "....#", "#...#", ".###."],
    '6': [".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."],
    '7': ["#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."],
    '8': [".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."],
}


def digit(ch):
    img = stencil(5, 7)
    for y, row in enumerate(DIGITS[ch]):
        for x, c in enumerate(row):
            if c == '#':
                img[y][x] = BLACK
    return img


def treble_clef():
    img = stencil(13, 40)
    pts = []
    for i in range(0, 721, 6):          # the spiral round the second line from below
        t = math.radians(i)
        r = 1.0 + 5.0 * i / 720
        pts.append((6 + r * math.cos(t + math.pi), 26 - r * math.sin(t + math.pi) * 1.1))
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        line(img, x0, y0, x1, y1)
    line(img, 7, 4, 7, 36)               # the upright, with the loop at the top and the hook below
    line(img, 7, 4, 10, 1)
    line(img, 10, 1, 10, 8)
    line(img, 10, 8, 3, 16)
    line(img, 7, 36, 4, 38)
    fill(img, lambda x, y: (x - 4) ** 2 + (y - 36.5) ** 2 <= 3.2)
    return img


def about_picture():
    w = h = 140
    img = bmp24.canvas(w, h, WHITE)
    for y in range(h):                   # a sky from deep blue to a pale horizon
        t = y / (h - 1)
        c = (int(30 + 170 * t), int(60 + 150 * t), int(140 + 100 * t))
        for x in range(w):
            img[y][x] = c
    gold = (235, 190, 60)
    ink = (20, 20, 40)
    for k in range(5):                   # a staff bending across the picture
        for x in range(8, 132):
            y = int(round(60 + 9 * k + 10 * math.sin(x / 22.0)))
            dot(img, x, y, ink)
            dot(img, x, y + 1, ink)
    for i, (x, step) in enumerate(((30, 5), (52, 3), (74, 6), (96, 2), (118, 4))):
        base = 60 + 10 * math.sin(x / 22.0)
        cy = base + 4.5 * step
        fill(img, lambda px, py: ((px - x) / 5.5) ** 2 + ((py - cy) / 4.0) ** 2 <= 1, gold)
        for y in range(int(cy_beam(x + 5)), int(cy)):    # the stem up to the beam
            dot(img, x + 5, y, gold)
            dot(img, x + 6, y, gold)
    for x in range(35, 125):             # the beam over the notes
        for d in range(4):
            dot(img, x, int(round(cy_beam(x))) + d, gold)
    for x in range(w):                   # a narrow frame
        for y in (0, 1, h - 2, h - 1):
            img[y][x] = ink
    for y in range(h):
        for x in (0, 1, w - 2, w - 1):
            img[y][x] = ink
    return img


def cy_beam(x):
    return 34 + (x - 35) * 0.05


def quantise(pixels):
    """The picture with 8 bits per pixel: its colours cut to 6 levels of red, 7 of green and
    6 of blue (252 table entries)."""
    table = [(int(r * 255 / 5), int(g * 255 / 6), int(b * 255 / 5))
             for r in range(6) for g in range(7) for b in range(6)]
    idx = []
    for row in pixels:
        idx.append([round(r * 5 / 255) * 42 + round(g * 6 / 255) * 6 + round(b * 5 / 255) for r, g, b in row])
    return table, idx


def write_bmp8(path, table, idx):
    h = len(idx)
    w = len(idx[0])
    row = (w + 3) & ~3
    data = bytearray()
    for y in range(h - 1, -1, -1):
        data += bytes(idx[y]) + b'\0' * (row - w)
    colours = b''.join(bytes((b, g, r, 0)) for r, g, b in table)
    offset = 14 + 40 + len(colours)
    header = struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 0, len(data), 2835, 2835, len(table), 0)
    with open(path, 'wb') as f:
        f.write(header + info + colours + data)


def main(folder):
    out = Path(folder)
    bmp24.write_bmp(out / 'ShadowMenuArrow.bmp', menu_arrow())
    bmp24.write_bmp(out / 'ShadowMore.bmp', more_chevrons())
    bmp24.write_bmp(out / 'PreviewStaff.bmp', staff())
    bmp24.write_bmp(out / 'PreviewNoteUp.bmp', note(True))
    bmp24.write_bmp(out / 'PreviewNoteDown.bmp', note(False))
    bmp24.write_bmp(out / 'PreviewInactive.bmp', quarter_rest())
    bmp24.write_bmp(out / 'PreviewSymbol.bmp', accent_and_fermata())
    bmp24.write_bmp(out / 'PreviewChanged.bmp', check_mark())
    for v in range(8):
        bmp24.write_bmp(out / f'PreviewVoice{v + 1}.bmp', digit(str(v + 1)))
    bmp24.write_bmp(out / 'PreviewClef.bmp', treble_clef())
    picture = about_picture()
    bmp24.write_bmp(out / 'AboutPicture.bmp', picture)
    table, idx = quantise(picture)
    write_bmp8(out / 'AboutPalette.bmp', table, idx)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else HERE.parent / 'Stv32App' / 'resources' / 'bitmaps')
