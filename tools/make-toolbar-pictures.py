#!/usr/bin/env python3
"""Draws the faces of the toolbar's bitmap tools: bitmap 2498 + tool id for tools 2-39, 42-79, 82
and 84-89 (tool 83's globe is bitmap 2581, drawn elsewhere), 20 x 20, black on white: the toolbar
paints the black pixels in the button-text colour and leaves the white ones to the button face.
Writes them into Stv32App/resources/bitmaps as Toolbar<id>.bmp. Plain pixel art made here."""
import os

from bmp24 import write_bmp

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', 'Stv32App', 'resources', 'bitmaps')
W = H = 20
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)

# Letters 3 x 5 (wide letters 5 x 5).
FONT = {
    'A': ['.#.', '#.#', '###', '#.#', '#.#'], 'B': ['##.', '#.#', '##.', '#.#', '##.'],
    'C': ['.##', '#..', '#..', '#..', '.##'], 'D': ['##.', '#.#', '#.#', '#.#', '##.'],
    'E': ['###', '#..', '##.', '#..', '###'], 'G': ['.##', '#..', '#.#', '#.#', '.##'],
    'I': ['###', '.#.', '.#.', '.#.', '###'], 'K': ['#.#', '#.#', '##.', '#.#', '#.#'],
    'L': ['#..', '#..', '#..', '#..', '###'], 'M': ['#...#', '##.##', '#.#.#', '#...#', '#...#'],
    'N': ['#..#', '##.#', '#.##', '#..#', '#..#'], 'P': ['##.', '#.#', '##.', '#..', '#..'],
    'R': ['##.', '#.#', '##.', '#.#', '#.#'], 'S': ['.##', '#..', '.#.', '..#', '##.'],
    'T': ['###', '.#.', '.#.', '.#.', '.#.'], 'U': ['#.#', '#.#', '#.#', '#.#', '###'],
    'V': ['#.#', '#.#', '#.#', '#.#', '.#.'], 'W': ['#...#', '#...#', '#.#.#', '##.##', '#...#'],
    'X': ['#.#', '#.#', '.#.', '#.#', '#.#'], 'H': ['#.#', '#.#', '###', '#.#', '#.#'],
    '0': ['###', '#.#', '#.#', '#.#', '###'], '1': ['.#.', '##.', '.#.', '.#.', '###'],
    '2': ['##.', '..#', '.#.', '#..', '###'], '3': ['##.', '..#', '.#.', '..#', '##.'],
    '4': ['#.#', '#.#', '###', '..#', '..#'], '+': ['...', '.#.', '###', '.#.', '...'],
    '-': ['...', '...', '###', '...', '...'], '/': ['..#', '..#', '.#.', '#..', '#..'],
    '?': ['##.', '..#', '.#.', '...', '.#.'], '#': ['#.#', '###', '#.#', '###', '#.#'],
    'b': ['#..', '#..', '##.', '#.#', '##.'], '=': ['...', '###', '...', '###', '...'],
    '.': ['.', '.', '.', '.', '#'], 'h': ['#..', '#..', '##.', '#.#', '#.#'], 'w': ['.....', '#...#', '#.#.#', '##.##', '#...#'],
}


class Pic:
    def __init__(self):
        self.p = [[WHITE] * W for _ in range(H)]

    def dot(self, x, y):
        if 0 <= x < W and 0 <= y < H:
            self.p[y][x] = BLACK

    def clear(self, x, y):
        if 0 <= x < W and 0 <= y < H:
            self.p[y][x] = WHITE

    def line(self, x0, y0, x1, y1):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.dot(x0, y0)
            if x0 == x1 and y0 == y1:
                return
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def box(self, x0, y0, x1, y1):
        self.line(x0, y0, x1, y0)
        self.line(x1, y0, x1, y1)
        self.line(x1, y1, x0, y1)
        self.line(x0, y1, x0, y0)

    def fill(self, x0, y0, x1, y1):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y)

    def wipe(self, x0, y0, x1, y1):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.clear(x, y)

    def text(self, x, y, s, bold=False):
        for ch in s:
            rows = FONT[ch]
            for dy, row in enumerate(rows):
                for dx, c in enumerate(row):
                    if c == '#':
                        self.dot(x + dx, y + dy)
                        if bold:
                            self.dot(x + dx + 1, y + dy)
            x += len(rows[0]) + (2 if bold else 1)
        return x

    def head(self, cx, cy, hollow=False, small=False):
        rx, ry = (2.2, 1.5) if small else (3.0, 2.0)
        for y in range(cy - 3, cy + 4):
            for x in range(cx - 4, cx + 5):
                d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
                if d <= 1.05 and not (hollow and d < 0.4):
                    self.dot(x, y)

    def note(self, x, y, up=True, small=False, stem=9):
        """A note whose head centre is (x, y); the stem on the right going up or on the left down."""
        self.head(x, y, small=small)
        if up:
            sx = x + (2 if small else 3)
            self.line(sx, y, sx, y - stem)
            return sx, y - stem
        sx = x - (2 if small else 3)
        self.line(sx, y, sx, y + stem)
        return sx, y + stem

    def staff(self, x0, x1, top, gap=3):
        for k in range(5):
            self.line(x0, top + k * gap, x1, top + k * gap)

    def page(self, x0=4, y0=2, x1=15, y1=17):
        self.box(x0, y0, x1, y1)
        self.wipe(x1 - 3, y0, x1, y0 + 3)
        self.line(x1 - 4, y0, x1, y0 + 4)
        self.line(x1 - 4, y0, x1 - 4, y0 + 4)
        self.line(x1 - 4, y0 + 4, x1, y0 + 4)

    def arrow(self, x, y, direction, length=6):
        dx, dy = {'l': (-1, 0), 'r': (1, 0), 'u': (0, -1), 'd': (0, 1)}[direction]
        ex, ey = x + dx * length, y + dy * length
        self.line(x, y, ex, ey)
        for k in range(1, 4):
            self.line(ex - dx * k - dy * k, ey - dy * k - dx * k, ex - dx * k + dy * k, ey - dy * k + dx * k)

    def arc(self, x0, x1, y, height, up=True):
        mid = (x0 + x1) / 2
        half = (x1 - x0) / 2
        prev = None
        for x in range(x0, x1 + 1):
            t = (x - mid) / half if half else 0
            yy = round(y - height * (1 - t * t)) if up else round(y + height * (1 - t * t))
            if prev is not None:
                self.line(x - 1, prev, x, yy)
            prev = yy

    def plus(self, x, y):
        self.line(x - 2, y, x + 2, y)
        self.line(x, y - 2, x, y + 2)

    def minus(self, x, y):
        self.line(x - 2, y, x + 2, y)


def beamed(p, x0, x1, y, beams=1, top=5):
    p.note(x0, y, stem=y - top)
    p.note(x1, y, stem=y - top)
    for k in range(beams):
        p.fill(x0 + 3, top + 3 * k, x1 + 3, top + 3 * k + 1)


def draw(tool):
    p = Pic()
    if tool == 2:
        p.page()
    elif tool == 3:
        p.box(2, 6, 17, 16)
        p.line(2, 6, 4, 4)
        p.line(4, 4, 8, 4)
        p.line(8, 4, 9, 6)
        p.line(4, 9, 19, 9)
        p.line(4, 9, 2, 16)
    elif tool == 4:
        p.box(3, 3, 16, 16)
        p.box(6, 3, 13, 8)
        p.fill(10, 4, 11, 7)
        p.box(5, 11, 14, 16)
    elif tool == 5:
        p.page()
        p.text(7, 8, 'R')
    elif tool == 6:
        p.page(2, 2, 11, 15)
        p.page(8, 5, 17, 18)
        p.text(11, 11, 'P')
    elif tool == 7:
        p.box(5, 2, 14, 7)
        p.box(2, 7, 17, 13)
        p.box(5, 11, 14, 17)
        p.dot(15, 9)
    elif tool == 8:
        p.arc(5, 15, 12, 6)
        p.arrow(5, 12, 'd', 3)
    elif tool == 9:
        p.line(6, 2, 12, 11)
        p.line(13, 2, 7, 11)
        p.head(6, 14, hollow=True)
        p.head(13, 14, hollow=True)
    elif tool == 10:
        p.box(2, 2, 11, 13)
        p.wipe(7, 6, 17, 17)
        p.box(7, 6, 16, 17)
    elif tool == 11:
        p.box(3, 4, 15, 18)
        p.fill(6, 2, 12, 5)
        p.box(8, 8, 17, 17)
    elif tool == 12:
        p.line(4, 4, 15, 15)
        p.line(5, 4, 16, 15)
        p.line(15, 4, 4, 15)
        p.line(16, 4, 5, 15)
    elif tool == 13:
        for x in range(2, 18, 2):
            p.dot(x, 3)
            p.dot(x, 16)
        for y in range(3, 17, 2):
            p.dot(2, y)
            p.dot(17, y)
        p.text(8, 8, 'A')
    elif tool in (14, 15, 16, 17):
        d = {14: 'l', 15: 'r', 16: 'u', 17: 'd'}[tool]
        start = {'l': (15, 10), 'r': (4, 10), 'u': (10, 15), 'd': (10, 4)}[d]
        p.arrow(start[0], start[1], d, 11)
    elif tool in (18, 19, 20):
        if tool == 18:
            p.note(5, 14)
        elif tool == 19:
            beamed(p, 3, 9, 15)
        else:
            p.line(5, 3, 8, 7)
            p.line(8, 7, 5, 10)
            p.line(5, 10, 8, 14)
            p.line(6, 14, 4, 16)
        p.text(14, 12, 'A')
    elif tool == 21:
        p.text(1, 7, '#')
        p.text(6, 7, '=')
        p.text(10, 7, 'b')
        p.text(14, 7, '?')
    elif tool == 22:
        p.text(3, 7, '#', bold=True)
        p.arrow(12, 14, 'u', 8)
    elif tool == 23:
        p.text(3, 7, 'b', bold=True)
        p.arrow(12, 6, 'd', 8)
    elif tool == 24:
        p.note(6, 15)
        p.arrow(14, 15, 'u', 10)
    elif tool == 25:
        p.note(9, 4, up=False)
        p.arrow(15, 4, 'd', 10)
    elif tool == 26:
        p.note(5, 14)
        p.text(12, 7, 'N')
    elif tool == 27:
        p.head(4, 10)
        p.head(15, 10)
        p.arc(5, 14, 14, 3, up=False)
    elif tool == 28:
        p.note(4, 15, stem=7)
        p.note(13, 13, stem=7)
        p.arc(2, 17, 6, 4)
    elif tool == 29:
        beamed(p, 4, 12, 15)
    elif tool == 30:
        beamed(p, 3, 9, 15)
        p.text(15, 12, 'B')
    elif tool == 31:
        p.note(3, 15, stem=11)
        p.note(9, 15, stem=11)
        p.note(15, 15, stem=11)
        p.fill(6, 4, 18, 5)
        p.fill(6, 7, 12, 8)
    elif tool == 32:
        p.note(6, 14)
        p.arrow(15, 9, 'u', 6)
        p.arrow(15, 11, 'd', 6)
    elif tool == 33:
        p.note(5, 14)
        p.text(12, 7, 'D')
    elif tool == 34:
        p.line(2, 10, 17, 4)
        p.line(2, 10, 17, 16)
    elif tool == 35:
        for y in (15, 11, 7):
            p.head(8, y)
        p.line(11, 15, 11, 2)
    elif tool == 36:
        p.note(8, 14, small=True, stem=8)
        p.line(7, 10, 14, 5)
    elif tool == 37:
        p.text(3, 7, 'TAB')
    elif tool == 38:
        p.text(2, 7, 'RAW')
    elif tool == 39:
        p.note(5, 14)
        p.text(12, 7, '?')
    elif tool == 42:
        p.text(6, 7, 'B', bold=True)
    elif tool == 43:
        for k, x in enumerate((9, 9, 8, 8, 7, 7)):
            p.dot(x + 1, 5 + 2 * k)
            p.dot(x + 2, 5 + 2 * k)
            p.dot(x + 1, 6 + 2 * k)
        p.line(8, 4, 13, 4)
        p.line(5, 16, 10, 16)
    elif tool == 44:
        p.text(8, 5, 'U')
        p.line(5, 13, 14, 13)
    elif tool in (45, 46, 47):
        for k, width in enumerate((14, 9, 14, 9, 14)):
            y = 4 + 3 * k
            x0 = {45: 3, 46: 3 + (14 - width) // 2, 47: 17 - width}[tool]
            p.line(x0, y, x0 + width, y)
    elif tool in (48, 49):
        p.staff(2, 17, 4)
        p.line(9, 4, 9, 16)
        p.wipe(11, 7, 17, 13)
        (p.plus if tool == 48 else p.minus)(14, 10)
    elif tool == 50:
        p.line(10, 2, 4, 17)
        p.line(10, 2, 15, 17)
        p.line(4, 17, 15, 17)
        p.line(10, 13, 14, 4)
    elif tool == 51:
        p.text(8, 3, '4', bold=True)
        p.text(8, 11, '4', bold=True)
    elif tool == 52:
        p.text(2, 5, '#')
        p.text(7, 8, '#')
        p.text(12, 4, '#')
    elif tool == 53:
        p.staff(2, 17, 4)
        p.line(12, 4, 12, 16)
        p.fill(14, 4, 15, 16)
    elif tool == 54:
        p.line(2, 3, 17, 3)
        p.line(2, 3, 2, 16)
        p.text(4, 6, '1.')
    elif tool == 55:
        p.head(10, 10, hollow=True)
        p.box(6, 7, 14, 13)
        p.line(10, 3, 10, 17)
        p.line(3, 10, 17, 10)
    elif tool == 56:
        p.staff(2, 17, 8, gap=2)
        p.text(3, 1, '12')
    elif tool == 57:
        p.line(2, 8, 2, 14)
        p.line(17, 8, 17, 14)
        p.fill(3, 10, 16, 12)
        p.text(7, 2, '4')
    elif tool == 58:
        p.text(2, 7, 'AP')
    elif tool == 59:
        p.text(1, 7, 'SW')
    elif tool == 60:
        p.line(2, 4, 2, 16)
        p.line(17, 4, 17, 16)
        p.arrow(9, 10, 'l', 6)
        p.arrow(10, 10, 'r', 6)
    elif tool == 61:
        p.fill(4, 3, 15, 4)
        p.fill(9, 3, 10, 17)
    elif tool in (62, 63):
        p.page(2, 2, 12, 17)
        (p.plus if tool == 62 else p.minus)(15, 14)
    elif tool in (64, 65):
        p.staff(2, 12, 4)
        (p.plus if tool == 64 else p.minus)(15, 10)
    elif tool == 66:
        p.staff(2, 17, 1, gap=2)
        p.staff(2, 17, 11, gap=2)
    elif tool == 67:
        p.staff(5, 17, 1, gap=2)
        p.staff(5, 17, 11, gap=2)
        p.line(3, 1, 3, 19)
        p.line(2, 1, 2, 19)
    elif tool in (68, 69):
        p.box(5, 3, 14, 16)
        if tool == 68:
            p.staff(7, 12, 6, gap=2)
        else:
            p.line(7, 8, 12, 8)
            p.line(7, 11, 12, 11)
        p.arrow(2, 9, 'd', 0)
        p.arrow(17, 9, 'd', 0)
    elif tool == 70:
        p.text(1, 7, 'M/S')
    elif tool == 71:
        p.text(1, 7, 'S/P')
    elif tool == 72:
        p.arc(2, 17, 10, 5)
        p.arc(2, 17, 10, 5, up=False)
        p.head(10, 10)
    elif tool == 73:
        p.staff(2, 17, 10, gap=2)
        p.arc(5, 14, 5, 3)
        p.arc(5, 14, 5, 3, up=False)
        p.dot(10, 5)
    elif tool == 74:
        p.staff(2, 17, 6, gap=2)
        p.line(3, 3, 16, 17)
        p.line(16, 3, 3, 17)
    elif tool == 75:
        p.staff(1, 18, 4, gap=2)
        p.arrow(3, 16, 'r', 13)
    elif tool == 76:
        p.line(10, 2, 4, 17)
        p.line(10, 2, 15, 17)
        p.line(4, 17, 15, 17)
        p.text(7, 11, 'K')
    elif tool == 77:
        p.staff(2, 17, 3, gap=2)
        p.arrow(3, 15, 'r', 12)
    elif tool == 78:
        p.text(2, 7, 'AG')
    elif tool == 79:
        p.text(2, 7, 'AS')
    elif tool == 82:
        p.arc(3, 16, 11, 7)
        p.arrow(16, 11, 'd', 4)
        p.arc(3, 16, 13, 4, up=False)
    elif tool == 84:
        p.arc(2, 17, 14, 9)
        for x, y in ((2, 14), (10, 5), (17, 14)):
            p.fill(x - 1, y - 1, x + 1, y + 1)
    elif tool in (85, 86):
        p.line(3, 5, 11, 8)
        p.line(11, 8, 3, 11)
        p.head(7, 15)
        (p.plus if tool == 85 else p.minus)(15, 8)
    elif tool == 87:
        p.note(3, 15, stem=11)
        p.note(15, 13, stem=9)
        p.fill(6, 4, 18, 5)
    elif tool == 88:
        p.page(2, 2, 13, 17)
        p.text(6, 8, 'P')
        p.box(14, 12, 18, 16)
    elif tool == 89:
        p.text(3, 7, 'hw')
    return p.p


def tools():
    return list(range(2, 40)) + list(range(42, 80)) + [82] + list(range(84, 90))


def main():
    os.makedirs(OUT, exist_ok=True)
    for tool in tools():
        write_bmp(os.path.join(OUT, 'Toolbar%d.bmp' % tool), draw(tool))
    # The resource lines of Stv32App/resources/Toolbar.rc.
    for tool in tools():
        print('%d BITMAP "bitmaps/Toolbar%d.bmp"' % (2498 + tool, tool))

if __name__ == '__main__':
    main()
