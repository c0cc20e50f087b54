#!/usr/bin/env python3
"""Draws the pictures of the MIDI set-up dialogs and the measure-range dialogs: the end-of-score
button (707), the labels and outlines of the thru grid (712), the eight dynamic marks of MIDI
Playback Settings (1400-1407, ppp to fff), the accent and articulation marks beside its fields
(1600 tenuto, 1601 staccato, 1604 accent, 1609 staccatissimo, 1610 marcato) and the note values
of Transcription Setup (its sixty-fourth note 1007; 1002-1006 are the tempo window's beat pictures). Black on white: the dialogs copy
them with an AND, so white is transparent. Writes them into Stv32App/resources/bitmaps.
Plain pixel art made here."""
import os

from bmp24 import canvas, write_bmp

HERE = os.path.dirname(os.path.abspath(__file__))
BITMAPS = os.path.join(HERE, '..', 'Stv32App', 'resources', 'bitmaps')
WHITE = (255, 255, 255)
INK = (0, 0, 0)
GREY = (128, 128, 128)


class Picture:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.p = canvas(w, h, WHITE)

    def put(self, x, y, colour=INK):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.p[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour=INK):
        for y in range(y0, y1):
            for x in range(x0, x1):
                self.put(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour=INK):
        for x in range(x0, x1):
            self.put(x, y0, colour)
            self.put(x, y1 - 1, colour)
        for y in range(y0, y1):
            self.put(x0, y, colour)
            self.put(x1 - 1, y, colour)

    def glyph(self, x, y, rows):
        for dy, row in enumerate(rows):
            for dx, ch in enumerate(row):
                if ch == '#':
                    self.put(x + dx, y + dy)


# A 3 x 5 font for the grid's labels.
SMALL = {
    '0': ['###', '#.#', '#.#', '#.#', '###'], '1': ['.#.', '##.', '.#.', '.#.', '###'],
    '2': ['###', '..#', '###', '#..', '###'], '3': ['###', '..#', '.##', '..#', '###'],
    '4': ['#.#', '#.#', '###', '..#', '..#'], '5': ['###', '#..', '###', '..#', '###'],
    '6': ['###', '#..', '###', '#.#', '###'], '7': ['###', '..#', '.#.', '.#.', '.#.'],
    '8': ['###', '#.#', '###', '#.#', '###'], '9': ['###', '#.#', '###', '..#', '###'],
    '-': ['...', '...', '###', '...', '...'],
    'A': ['.#.', '#.#', '###', '#.#', '#.#'], 'B': ['##.', '#.#', '##.', '#.#', '##.'],
}

# Bold italic dynamic letters, 7 wide and 10 high (descender of p, ascender of f).
DYNAMIC = {
    'p': ['.......', '.......', '..#.##.', '..##.##', '.##..##', '.##..#.', '.####..',
          '.##....', '##.....', '###....'],
    'm': ['.......', '.......', '.##.##.', '.######', '.##.#.#', '##.##.#', '##.##.#',
          '.......', '.......', '.......'],
    'f': ['....##.', '...#..#', '...##..', '..####.', '...##..', '...##..', '..##...',
          '..##...', '.##....', '##.....'],
}


def end_of_score():
    """20 x 13: a right-pointing arrow ending at a barline."""
    pic = Picture(20, 13)
    pic.rect(1, 5, 13, 8)
    for k in range(6):
        pic.rect(13 - k, 6 - k, 14 - k, 7 + k)
    pic.rect(15, 0, 16, 13)
    pic.rect(17, 0, 19, 13)
    return pic.p


def grid_labels():
    """256 x 34: "-" and 1-16 over the columns, A and B before the rows, and an outline around
    each row of cells."""
    pic = Picture(256, 34)

    def left(c):
        if c == 0:
            return 24
        if c <= 8:
            return 48 + 12 * (c - 1)
        return 156 + 12 * (c - 9)

    for c in range(17):
        text = '-' if c == 0 else str(c)
        width = 4 * len(text) - 1
        x = left(c) + (12 - width) // 2
        for i, ch in enumerate(text):
            pic.glyph(x + 4 * i, 3, SMALL[ch])
    pic.glyph(9, 14, SMALL['A'])
    pic.glyph(9, 25, SMALL['B'])
    for x0, x1 in ((23, 37), (47, 145), (155, 253)):
        pic.frame(x0, 10, x1, 34, GREY)
    return pic.p


def dynamic(text):
    """Width for three letters, 12 high; the letters centred."""
    pic = Picture(24, 12)
    width = 6 * len(text) + 1
    x = (24 - width) // 2
    for i, ch in enumerate(text):
        pic.glyph(x + 6 * i, 1, DYNAMIC[ch])
    return pic.p


def mark(kind):
    """16 x 10 pictures of the marks beside the accent and articulation fields."""
    pic = Picture(16, 10)
    if kind == 'tenuto':
        pic.rect(3, 4, 13, 6)
    elif kind == 'staccato':
        pic.rect(7, 3, 9, 6)
        pic.rect(6, 4, 10, 5)
    elif kind == 'accent':
        for t in range(5):
            pic.rect(3 + 2 * t, t * 2 // 2 + 0, 5 + 2 * t, t + 2)
            pic.rect(3 + 2 * t, 8 - t, 5 + 2 * t, 9 - t + 1)
    elif kind == 'staccatissimo':
        for y in range(8):
            half = (7 - y) // 3
            pic.rect(7 - half, 1 + y, 9 + half, 2 + y)
    elif kind == 'marcato':
        for t in range(6):
            pic.rect(7 - t, 1 + t + t // 2, 9 - t, 3 + t + t // 2)
            pic.rect(7 + t, 1 + t + t // 2, 9 + t, 3 + t + t // 2)
    return pic.p


def note_value(index):
    """20 x 28: note value index 0 (half) to 5 (sixty-fourth) with its flags."""
    pic = Picture(20, 28)
    cx, cy = 6, 23
    for y in range(cy - 3, cy + 4):
        for x in range(cx - 6, cx + 7):
            d = ((x - cx) / 5.4) ** 2 + ((y - cy) / 3.3) ** 2
            if d <= 1.0:
                inner = ((x - cx) / 3.4) ** 2 + ((y - cy) / 1.5) ** 2 <= 1.0
                if index > 0 or not inner:
                    pic.put(x, y)
    stem = cx + 4
    pic.rect(stem, 2, stem + 2, cy)
    for k in range(max(0, index - 1)):
        y = 2 + 4 * k
        for t in range(7):
            pic.rect(stem + 1 + t // 2 + t // 3, y + t, stem + 3 + t // 2 + t // 3, y + t + 2)
    return pic.p


def main():
    os.makedirs(BITMAPS, exist_ok=True)
    out = lambda name, pixels: write_bmp(os.path.join(BITMAPS, name), pixels)
    out('EndOfScore.bmp', end_of_score())
    out('ThruGrid.bmp', grid_labels())
    for level, text in enumerate(('ppp', 'pp', 'p', 'mp', 'mf', 'f', 'ff', 'fff')):
        out('Dynamic%d.bmp' % level, dynamic(text))
    for name, kind in (('MarkTenuto', 'tenuto'), ('MarkStaccato', 'staccato'), ('MarkAccent', 'accent'),
                       ('MarkStaccatissimo', 'staccatissimo'), ('MarkMarcato', 'marcato')):
        out(name + '.bmp', mark(kind))
    # Half to thirty-second note (1002-1006) are the tempo window's beat pictures; the
    # sixty-fourth note is drawn here.
    out('ShortestNote5.bmp', note_value(5))


if __name__ == '__main__':
    main()
