#!/usr/bin/env python3
"""Draws the pictures of the palette panels: the Notes panel's tuplet button (bitmap 1023) and
the cursors of the Notes tools (882-890 the notes breve to 128th, 891-899 their rests, 900 sharp,
901 double sharp, 902 flat, 903 double flat, 904 natural). Writes them into
Stv32App/resources/bitmaps and Stv32App/resources/cursors. Plain pixel art made here."""
import os

from bmp24 import write_bmp
from cursor32 import write_cursor

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.join(HERE, '..', 'Stv32App', 'resources')
WHITE = (255, 255, 255)
INK = (40, 40, 40)


def tuplet_bracket():
    """38 x 17, white (transparent under the AND copy) with a bracket open in the middle for the
    ratio text."""
    w, h = 38, 17
    p = [[WHITE] * w for _ in range(h)]
    for x in list(range(3, 11)) + list(range(28, 36)):
        p[3][x] = INK
    for y in range(3, 10):
        p[y][3] = INK
        p[y][35] = INK
    return p


class Grid:
    def __init__(self):
        self.c = [[' '] * 32 for _ in range(32)]

    def put(self, x, y, ch='#'):
        if 0 <= x < 32 and 0 <= y < 32:
            self.c[y][x] = ch

    def rect(self, x0, y0, x1, y1, ch='#'):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, ch)

    def head(self, cx, cy, filled):
        for y in range(cy - 3, cy + 4):
            for x in range(cx - 5, cx + 6):
                d = ((x - cx) / 5.2) ** 2 + ((y - cy) / 3.4) ** 2
                if d <= 1.0:
                    inner = ((x - cx) / 3.2) ** 2 + ((y - cy) / 1.6) ** 2 <= 1.0
                    self.put(x, y, 'o' if (inner and not filled) else '#')

    def outline(self):
        """A white halo around the black pixels, so the cursor shows on black too."""
        halo = []
        for y in range(32):
            for x in range(32):
                if self.c[y][x] != ' ':
                    continue
                for dx in (-1, 0, 1):
                    for dy in (-1, 0, 1):
                        xx, yy = x + dx, y + dy
                        if 0 <= xx < 32 and 0 <= yy < 32 and self.c[yy][xx] == '#':
                            halo.append((x, y))
        for x, y in halo:
            self.c[y][x] = 'o'
        return [''.join(r) for r in self.c]


HEAD_X, HEAD_Y = 10, 22


def note(value):
    g = Grid()
    g.head(HEAD_X, HEAD_Y, value >= 3)
    if value == 0:
        g.rect(HEAD_X - 7, HEAD_Y - 4, HEAD_X - 6, HEAD_Y + 5)
        g.rect(HEAD_X + 7, HEAD_Y - 4, HEAD_X + 8, HEAD_Y + 5)
    if value >= 2:
        g.rect(HEAD_X + 4, 4, HEAD_X + 6, HEAD_Y)
    for k in range(max(0, value - 3)):
        y = 4 + 3 * k
        for t in range(6):
            g.put(HEAD_X + 6 + t, y + t)
            g.put(HEAD_X + 6 + t, y + t + 1)
    return g.outline(), (HEAD_X, HEAD_Y)


def rest(value):
    g = Grid()
    cx, cy = 12, 16
    if value <= 2:
        g.rect(cx - 14 + 10, cy - 6, cx + 14 - 10, cy - 5)
        if value == 0:
            g.rect(cx - 3, cy - 5, cx + 3, cy + 3)
        elif value == 1:
            g.rect(cx - 4, cy - 5, cx + 4, cy - 1)
        else:
            g.rect(cx - 4, cy - 9, cx + 4, cy - 6)
    elif value == 3:
        for k, (x, y) in enumerate([(0, 0), (1, 1), (2, 2), (3, 3), (2, 4), (1, 5), (0, 6), (1, 7), (2, 8),
                                    (3, 9), (2, 10), (1, 10), (0, 11), (1, 12), (2, 13)]):
            g.rect(cx - 2 + x, cy - 7 + y, cx + x, cy - 6 + y)
    else:
        flags = value - 3
        for t in range(12 + 3 * flags):
            g.put(cx + 4 - t // 3, cy - 8 + t)
            g.put(cx + 5 - t // 3, cy - 8 + t)
        for k in range(flags):
            y = cy - 8 + 3 * k
            g.rect(cx - 3 - k, y - 1, cx - k, y + 2)
            for t in range(5):
                g.put(cx - 2 - k + t, y + 1)
    return g.outline(), (cx, cy)


def accidental(code):
    g = Grid()
    cx, cy = 12, 16
    if code == 1:      # sharp
        g.rect(cx - 2, cy - 9, cx - 1, cy + 7)
        g.rect(cx + 2, cy - 10, cx + 3, cy + 6)
        g.rect(cx - 5, cy - 3, cx + 6, cy - 1)
        g.rect(cx - 5, cy + 2, cx + 6, cy + 4)
    elif code == 4:    # double sharp
        for t in range(-4, 5):
            g.rect(cx + t, cy + t, cx + t + 2, cy + t + 1)
            g.rect(cx + t, cy - t, cx + t + 2, cy - t + 1)
    elif code == 2 or code == 5:
        for k in range(1 if code == 2 else 2):
            x = cx - 3 + 7 * k
            g.rect(x, cy - 12, x + 1, cy + 5)
            for y in range(cy - 1, cy + 5):
                w = 4 - abs(y - (cy + 1))
                g.put(x + 1 + max(0, w), y)
                g.put(x + 2 + max(0, w), y)
            g.rect(x + 1, cy - 2, x + 4, cy - 1)
    elif code == 3:    # natural
        g.rect(cx - 3, cy - 10, cx - 2, cy + 4)
        g.rect(cx + 2, cy - 4, cx + 3, cy + 10)
        g.rect(cx - 3, cy - 4, cx + 3, cy - 2)
        g.rect(cx - 3, cy + 3, cx + 3, cy + 5)
    return g.outline(), (cx, cy)


def main():
    bitmaps = os.path.join(RES, 'bitmaps')
    cursors = os.path.join(RES, 'cursors')
    os.makedirs(bitmaps, exist_ok=True)
    os.makedirs(cursors, exist_ok=True)
    write_bmp(os.path.join(bitmaps, 'NotesTuplet.bmp'), tuplet_bracket())
    for value in range(9):
        rows, hot = note(value)
        write_cursor(os.path.join(cursors, 'Note%d.cur' % value), rows, hot)
        rows, hot = rest(value)
        write_cursor(os.path.join(cursors, 'Rest%d.cur' % value), rows, hot)
    for code, name in ((1, 'Sharp'), (4, 'DoubleSharp'), (2, 'Flat'), (5, 'DoubleFlat'), (3, 'Natural')):
        rows, hot = accidental(code)
        write_cursor(os.path.join(cursors, name + '.cur'), rows, hot)


if __name__ == '__main__':
    main()
