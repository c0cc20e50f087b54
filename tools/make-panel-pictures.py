#!/usr/bin/env python3
"""Draws the pictures of the palette panels after Notes: the Clefs tools' cursors (905-912), the
Graphics panel's buttons (bitmaps 1200-1207), the Tools panel's (1300-1313), the Guitar panel's
(1800-1825) and the Expressions panel's scroll arrows (1900-1901). The bitmaps are black on white
(white is transparent where they are drawn). Writes them into Stv32App/resources/bitmaps and
Stv32App/resources/cursors. Plain pixel art made here."""
import math
import os

from bmp24 import write_bmp
from cursor32 import write_cursor

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.join(HERE, '..', 'Stv32App', 'resources')
WHITE = (255, 255, 255)
INK = (30, 30, 30)


class Pic:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.p = [[WHITE] * w for _ in range(h)]

    def put(self, x, y):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.w and 0 <= y < self.h:
            self.p[y][x] = INK

    def line(self, x0, y0, x1, y1):
        n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(n + 1):
            t = i / n
            self.put(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t)

    def rect(self, x0, y0, x1, y1):
        self.line(x0, y0, x1, y0)
        self.line(x1, y0, x1, y1)
        self.line(x1, y1, x0, y1)
        self.line(x0, y1, x0, y0)

    def fill(self, x0, y0, x1, y1):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y)

    def arc(self, cx, cy, rx, ry, a0, a1, steps=48):
        for i in range(steps + 1):
            a = math.radians(a0 + (a1 - a0) * i / steps)
            self.put(cx + rx * math.cos(a), cy - ry * math.sin(a))

    def wave(self, x0, x1, y, amp=1.5, period=4):
        for x in range(x0, x1 + 1):
            self.put(x, y + amp * math.sin((x - x0) * 2 * math.pi / period))

    def text(self, x, y, s):
        for ch in s:
            for r, row in enumerate(FONT[ch]):
                for c, bit in enumerate(row):
                    if bit == '#':
                        self.put(x + c, y + r)
            x += len(FONT[ch][0]) + 1


# A 3 x 5 pixel font for the few letters and digits the pictures need.
FONT = {
    '0': ['###', '#.#', '#.#', '#.#', '###'], '1': ['.#.', '##.', '.#.', '.#.', '###'],
    '2': ['##.', '..#', '.#.', '#..', '###'], '3': ['##.', '..#', '.#.', '..#', '##.'],
    '4': ['#.#', '#.#', '###', '..#', '..#'], '5': ['###', '#..', '##.', '..#', '##.'],
    '6': ['.##', '#..', '###', '#.#', '###'], '7': ['###', '..#', '.#.', '.#.', '.#.'],
    '8': ['###', '#.#', '###', '#.#', '###'],
    'p': ['##.', '#.#', '##.', '#..', '#..'], 'i': ['#', '.', '#', '#', '#'],
    'm': ['.....', '##.#.', '#.#.#', '#.#.#', '#.#.#'], 'a': ['...', '##.', '.##', '#.#', '###'],
    'P': ['##.', '#.#', '##.', '#..', '#..'], 'H': ['#.#', '#.#', '###', '#.#', '#.#'],
    'T': ['###', '.#.', '.#.', '.#.', '.#.'], 'e': ['...', '##.', '###', '#..', '.##'],
    'l': ['#', '#', '#', '#', '#'], 'c': ['...', '###', '#..', '#..', '###'],
    'd': ['..#', '..#', '###', '#.#', '###'], 'B': ['##.', '#.#', '##.', '#.#', '##.'],
    'R': ['##.', '#.#', '##.', '#.#', '#.#'], 'C': ['###', '#..', '#..', '#..', '###'],
    '.': ['.', '.', '.', '.', '#'], '/': ['..#', '..#', '.#.', '#..', '#..'], ' ': ['.', '.', '.', '.', '.'],
}


def save(pic, name):
    write_bmp(os.path.join(RES, 'bitmaps', name), pic.p)


# --- Graphics panel (1200-1207): drawn at (4, 6), (4, 4) or (4, 11) in 20 x 23 buttons.
def graphics():
    lyrics = Pic(11, 10)
    lyrics.text(0, 1, 'la')
    lyrics.line(0, 8, 10, 8)
    text = Pic(11, 10)
    text.text(0, 0, 'T')
    text.text(4, 2, 'e')
    text.line(8, 1, 8, 7)
    text.line(7, 3, 10, 3)
    chord = Pic(11, 10)
    chord.text(0, 1, 'C7')
    guitar = Pic(11, 12)
    for x in range(0, 11, 2):
        guitar.line(x, 0, x, 10)
    for y in (0, 3, 6, 9):
        guitar.line(0, y, 10, y)
    box = Pic(11, 13)
    box.rect(0, 0, 10, 12)
    line = Pic(12, 4)
    line.line(0, 3, 11, 0)
    rounded = Pic(11, 13)
    rounded.line(3, 0, 7, 0)
    rounded.line(3, 12, 7, 12)
    rounded.line(0, 3, 0, 9)
    rounded.line(10, 3, 10, 9)
    for cx, cy, a0 in ((3, 3, 90), (7, 3, 0), (3, 9, 180), (7, 9, 270)):
        rounded.arc(cx, cy, 3, 3, a0, a0 + 90, 12)
    ellipse = Pic(11, 13)
    ellipse.arc(5, 6, 5, 6, 0, 360)
    for k, pic in enumerate((lyrics, text, chord, guitar, box, line, rounded, ellipse)):
        save(pic, 'Graphics%d.bmp' % k)


# --- Tools panel (1300-1313), in 20 x 23 buttons.
def tools():
    pics = []
    slur = Pic(14, 8)
    slur.arc(7, 8, 6.5, 6, 10, 170)
    pics.append(slur)
    vslur = Pic(6, 15)
    vslur.arc(0, 7, 5, 7, -80, 80)
    pics.append(vslur)
    tempo = Pic(12, 12)
    tempo.fill(1, 8, 3, 10)
    tempo.line(4, 1, 4, 9)
    tempo.line(6, 5, 10, 5)
    tempo.line(6, 7, 10, 7)
    pics.append(tempo)
    cresc = Pic(14, 7)
    cresc.line(0, 3, 13, 0)
    cresc.line(0, 3, 13, 6)
    pics.append(cresc)
    for extended in (False, True, False):
        pic = Pic(14, 8)
        pic.text(0, 1, 'T')
        pic.wave(5, 13, 4 if extended else 3, 1.5 if extended else 1.0)
        pics.append(pic)
    wavy = Pic(6, 13)
    for y in range(13):
        wavy.put(2.5 + 2 * math.sin(y * 2 * math.pi / 5), y)
    pics.append(wavy)
    paren = Pic(12, 12)
    paren.arc(4, 6, 3, 6, 100, 260)
    paren.arc(8, 6, 3, 6, -80, 80)
    pics.append(paren)
    bracket = Pic(6, 15)
    bracket.line(1, 0, 1, 14)
    bracket.line(1, 0, 5, 0)
    bracket.line(1, 14, 5, 14)
    pics.append(bracket)
    down = Pic(14, 8)
    down.text(0, 1, 'Ped.')
    pics.append(down)
    up = Pic(9, 9)
    up.line(0, 0, 8, 8)
    up.line(8, 0, 0, 8)
    up.arc(4, 4, 2, 2, 0, 360)
    pics.append(up)
    half = Pic(14, 8)
    half.line(0, 0, 0, 7)
    half.line(0, 7, 5, 7)
    half.line(5, 7, 7, 3)
    half.line(7, 3, 9, 7)
    half.line(9, 7, 13, 7)
    half.line(13, 7, 13, 0)
    pics.append(half)
    pedal = Pic(14, 12)
    pedal.text(0, 0, 'Ped')
    pedal.line(0, 7, 0, 11)
    pedal.line(0, 11, 13, 11)
    pedal.line(13, 11, 13, 7)
    pics.append(pedal)
    assert len(pics) == 14
    for k, pic in enumerate(pics):
        save(pic, 'Tools%d.bmp' % k)


# --- Guitar panel (1800-1825).
def guitar():
    pics = []
    for letter in 'pimac':
        pic = Pic(11, 11)
        pic.text(0, 0, letter if letter in FONT else 'C')
        pic.line(0, 9, 10, 9)
        pics.append(pic)
    for letter in ('P', 'H', 'T'):
        pic = Pic(13, 12)
        pic.arc(6, 8, 6, 6, 20, 160)
        pic.text(5, 6, letter)
        pics.append(pic)
    for string in range(1, 9):
        pic = Pic(14, 14)
        pic.arc(6.5, 6.5, 6, 6, 0, 360, 64)
        pic.text(5, 4, str(string))
        pics.append(pic)
    barre = Pic(14, 12)
    barre.text(0, 0, 'BR')
    barre.line(0, 9, 13, 9)
    barre.line(13, 9, 13, 6)
    pics.append(barre)
    hold = Pic(14, 6)
    hold.arc(7, 6, 6, 5, 10, 170)
    hold.put(7, 4)
    pics.append(hold)

    def bend(release, pre, full):
        pic = Pic(14, 15)
        if pre:
            pic.line(2, 14, 2, 3)
        else:
            pic.arc(2, 14, 9, 11, 0, 90, 24)
            pic.line(0, 14, 2, 14)
        top_x = 2 if pre else 11
        pic.line(top_x - 2, 5, top_x, 2)
        pic.line(top_x + 2, 5, top_x, 2)
        if release:
            pic.arc(top_x + 2, 14, 2 if pre else 2, 11, 90, 180 if pre else 90, 8)
            pic.line(top_x, 3, 13, 13)
        pic.text(9 if pre else 0, 0, '1' if full else '1')
        return pic
    pics.append(bend(False, False, True))
    pics.append(bend(True, False, True))
    pics.append(bend(False, True, True))
    pics.append(bend(True, True, True))
    pics.append(bend(False, False, False))
    vibrato = Pic(14, 6)
    vibrato.wave(0, 13, 3, 2, 5)
    pics.append(vibrato)
    trill = Pic(14, 10)
    trill.text(0, 0, 'T')
    trill.wave(4, 13, 6, 1.5, 4)
    pics.append(trill)
    tremolo = Pic(14, 15)
    tremolo.line(7, 0, 7, 14)
    for y in (4, 7, 10):
        tremolo.line(3, y + 2, 11, y - 2)
    pics.append(tremolo)
    assert len(pics) == 26
    for k, pic in enumerate(pics):
        save(pic, 'Guitar%d.bmp' % k)


# --- Expressions panel (1900-1901): back (up) and forward (down), at (5, 8) in 20 x 23 buttons.
def arrows():
    up = Pic(9, 6)
    down = Pic(9, 6)
    for r in range(5):
        up.line(4 - r, r, 4 + r, r)
        down.line(4 - r, 4 - r, 4 + r, 4 - r)
    save(up, 'ExpressionsBack.bmp')
    save(down, 'ExpressionsForward.bmp')


# --- Clef cursors (905-912): the clef with a cross at its hot spot.
class Grid:
    def __init__(self):
        self.c = [[' '] * 32 for _ in range(32)]

    def put(self, x, y):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < 32 and 0 <= y < 32:
            self.c[y][x] = '#'

    def line(self, x0, y0, x1, y1):
        n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(n + 1):
            t = i / n
            self.put(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t)

    def arc(self, cx, cy, rx, ry, a0, a1, steps=64):
        for i in range(steps + 1):
            a = math.radians(a0 + (a1 - a0) * i / steps)
            self.put(cx + rx * math.cos(a), cy - ry * math.sin(a))

    def rows(self):
        halo = []
        for y in range(32):
            for x in range(32):
                if self.c[y][x] != ' ':
                    continue
                if any(0 <= x + dx < 32 and 0 <= y + dy < 32 and self.c[y + dy][x + dx] == '#'
                       for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                    halo.append((x, y))
        for x, y in halo:
            self.c[y][x] = 'o'
        return [''.join(r) for r in self.c]


HOT = (16, 16)


def treble(g, dy=0):
    g.line(16, 4 + dy, 16, 27 + dy)
    g.arc(16, 8 + dy, 3, 4, -90, 200)
    g.arc(15, 19 + dy, 5, 5, 90, 400)
    g.arc(14, 27 + dy, 2, 2, 180, 360)


def bass(g):
    g.arc(13, 14, 5, 5, 180, -60)
    g.line(16, 18, 10, 26)
    g.put(21, 12)
    g.put(21, 17)


def c_clef(g, centre):
    g.line(9, centre - 10, 9, centre + 10)
    g.line(11, centre - 10, 11, centre + 10)
    g.arc(16, centre - 5, 4, 4, 200, -90)
    g.arc(16, centre + 5, 4, 4, 90, -160)


def eight(g, x, y):
    g.arc(x, y - 2, 1.5, 1.5, 0, 360, 12)
    g.arc(x, y + 2, 2, 2, 0, 360, 12)


def clef_cursors():
    makers = []
    makers.append(lambda g: treble(g))
    makers.append(lambda g: bass(g))
    makers.append(lambda g: c_clef(g, 16))
    makers.append(lambda g: c_clef(g, 12))
    makers.append(lambda g: (treble(g, 2), eight(g, 16, 2)))
    makers.append(lambda g: (treble(g, -2), eight(g, 16, 29)))
    makers.append(lambda g: (bass(g), eight(g, 12, 29)))
    makers.append(lambda g: (g.line(12, 10, 12, 22), g.line(13, 10, 13, 22), g.line(18, 10, 18, 22),
                             g.line(19, 10, 19, 22)))
    names = ['Treble', 'Bass', 'Alto', 'Tenor', 'TrebleOttava', 'TrebleOttavaBassa', 'BassOttavaBassa',
             'Percussion']
    for make, name in zip(makers, names):
        g = Grid()
        make(g)
        write_cursor(os.path.join(RES, 'cursors', 'Clef%s.cur' % name), g.rows(), HOT)


def main():
    os.makedirs(os.path.join(RES, 'bitmaps'), exist_ok=True)
    os.makedirs(os.path.join(RES, 'cursors'), exist_ok=True)
    graphics()
    tools()
    guitar()
    arrows()
    clef_cursors()


if __name__ == '__main__':
    main()
