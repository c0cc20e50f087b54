#!/usr/bin/env python3
"""Draws the pictures of the tempo window: the top strip (2201, 96 x 23), the slider background with
its metronome scale (2200, 96 x 227), the knob and its mask (2202, 2203, 18 x 18), the beat notes
(1001 whole 10 x 5, 1002 half 7 x 18, 1003 quarter 6 x 18, 1004 eighth, 1005 sixteenth and 1006
thirty-second 10 x 18) and the dot (1025, 2 x 2). Writes them into Stv32App/resources/bitmaps.
Plain pixel art made here."""
import os

from bmp24 import canvas, write_bmp

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', 'Stv32App', 'resources', 'bitmaps')

WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
FACE = (212, 208, 200)
LIGHT = (255, 255, 255)
SHADE = (128, 128, 128)
DARK = (64, 64, 64)
SLOT = (40, 40, 48)
TICK = (60, 60, 60)
LABEL = (20, 20, 90)

# Digits 3 x 5.
DIGITS = {
    '0': ['###', '#.#', '#.#', '#.#', '###'],
    '1': ['.#.', '##.', '.#.', '.#.', '###'],
    '2': ['###', '..#', '###', '#..', '###'],
    '3': ['###', '..#', '.##', '..#', '###'],
    '4': ['#.#', '#.#', '###', '..#', '..#'],
    '5': ['###', '#..', '###', '..#', '###'],
    '6': ['###', '#..', '###', '#.#', '###'],
    '7': ['###', '..#', '.#.', '.#.', '.#.'],
    '8': ['###', '#.#', '###', '#.#', '###'],
    '9': ['###', '#.#', '###', '..#', '###'],
}

# The slider's bands as the window reads them: (top y, bottom y, first display value, step), client
# coordinates; 8 pixels per step.
BANDS = [(192, 232, 40, 4), (176, 192, 60, 6), (128, 176, 72, 8), (112, 128, 120, 12), (64, 112, 144, 16),
         (48, 64, 240, 24), (40, 48, 288, 32)]
SLIDER_TOP = 22


def fill(p, x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(len(p), y1)):
        for x in range(max(0, x0), min(len(p[0]), x1)):
            p[y][x] = colour


def text(p, right, top, s, colour):
    """Digits right-aligned at `right`, 4 pixels apart."""
    x = right - 4 * len(s) + 1
    for ch in s:
        rows = DIGITS[ch]
        for dy, row in enumerate(rows):
            for dx, c in enumerate(row):
                if c == '#' and 0 <= top + dy < len(p):
                    p[top + dy][x + dx] = colour
        x += 4


def bevel(p, x0, y0, x1, y1, raised=True):
    hi, lo = (LIGHT, SHADE) if raised else (SHADE, LIGHT)
    for x in range(x0, x1):
        p[y0][x] = hi
        p[y1 - 1][x] = lo
    for y in range(y0, y1):
        p[y][x0] = hi
        p[y][x1 - 1] = lo


def strip():
    p = canvas(96, 23, FACE)
    bevel(p, 0, 0, 96, 23)
    bevel(p, 1, 1, 94, 21, raised=False)
    return p


def scale_marks():
    """(y in client coordinates, display value) of every step of the scale."""
    marks = []
    for top, bottom, first, step in BANDS:
        value = first
        y = bottom
        while y >= top:
            marks.append((y, value))
            y -= 8
            value += step
    seen = {}
    for y, v in marks:
        seen[y] = v
    return sorted(seen.items())


def slider():
    p = canvas(96, 227, FACE)
    bevel(p, 0, 0, 96, 227)
    # The slot the knob runs in, from display 320 to 40.
    fill(p, 46, 40 - SLIDER_TOP - 2, 50, 232 - SLIDER_TOP + 3, SLOT)
    for x in range(46, 50):
        p[40 - SLIDER_TOP - 3][x] = SHADE
        p[232 - SLIDER_TOP + 3][x] = LIGHT
    for y, value in scale_marks():
        yy = y - SLIDER_TOP
        fill(p, 37, yy, 43, yy + 1, TICK)
        fill(p, 53, yy, 59, yy + 1, TICK)
        text(p, 34, yy - 2, str(value), LABEL)
    # The bands' edges, longer ticks on the right.
    for top, bottom, first, step in BANDS:
        fill(p, 53, bottom - SLIDER_TOP, 63, bottom - SLIDER_TOP + 1, DARK)
    fill(p, 53, 40 - SLIDER_TOP, 63, 40 - SLIDER_TOP + 1, DARK)
    return p


def knob():
    """The knob (black outside its shape) and its mask (white outside, black inside)."""
    image = canvas(18, 18, BLACK)
    mask = canvas(18, 18, WHITE)
    for y in range(3, 15):
        for x in range(0, 18):
            corner = (x in (0, 17)) and (y in (3, 14))
            if corner:
                continue
            mask[y][x] = BLACK
            image[y][x] = (200, 200, 210)
    for x in range(1, 17):
        image[3][x] = LIGHT
        image[14][x] = DARK
    for y in range(4, 14):
        image[y][0] = LIGHT
        image[y][17] = DARK
    for y in (4, 5, 12, 13):
        for x in range(2, 16):
            image[y][x] = (225, 225, 232)
    # The index line at the knob's centre.
    for x in range(1, 17):
        image[8][x] = (200, 0, 0)
        image[9][x] = (120, 0, 0)
    return image, mask


def head(p, x0, y0, w, h, hollow):
    cx, cy = x0 + (w - 1) / 2, y0 + (h - 1) / 2
    for y in range(y0, y0 + h):
        for x in range(x0, x0 + w):
            d = ((x - cx) / (w / 2)) ** 2 + ((y - cy) / (h / 2)) ** 2
            if d <= 1.0:
                inner = ((x - cx) / (w / 2 - 1.6)) ** 2 + ((y - cy) / (h / 2 - 1.3)) ** 2 <= 1.0
                if not (hollow and inner):
                    p[y][x] = BLACK


def note(width, flags, hollow=False):
    p = canvas(width, 18, WHITE)
    hw = 7 if hollow else 6
    head(p, 0, 13, hw, 5, hollow)
    stem = hw - 1
    for y in range(0, 16):
        p[y][stem] = BLACK
    for k in range(flags):
        y0 = 3 * k
        for t in range(6):
            x = stem + 1 + (t * 3) // 5
            if x < width and y0 + t < 18:
                p[y0 + t][x] = BLACK
                if t < 3 and x + 1 < width:
                    p[y0 + t][x + 1] = BLACK
    return p


def whole():
    p = canvas(10, 5, WHITE)
    head(p, 0, 0, 10, 5, True)
    return p


def main():
    os.makedirs(OUT, exist_ok=True)
    write_bmp(os.path.join(OUT, 'TempoStrip.bmp'), strip())
    write_bmp(os.path.join(OUT, 'TempoSlider.bmp'), slider())
    image, mask = knob()
    write_bmp(os.path.join(OUT, 'TempoKnob.bmp'), image)
    write_bmp(os.path.join(OUT, 'TempoKnobMask.bmp'), mask)
    write_bmp(os.path.join(OUT, 'BeatWhole.bmp'), whole())
    write_bmp(os.path.join(OUT, 'BeatHalf.bmp'), note(7, 0, hollow=True))
    write_bmp(os.path.join(OUT, 'BeatQuarter.bmp'), note(6, 0))
    write_bmp(os.path.join(OUT, 'BeatEighth.bmp'), note(10, 1))
    write_bmp(os.path.join(OUT, 'BeatSixteenth.bmp'), note(10, 2))
    write_bmp(os.path.join(OUT, 'BeatThirtySecond.bmp'), note(10, 3))
    write_bmp(os.path.join(OUT, 'BeatDot.bmp'), [[BLACK, BLACK], [BLACK, BLACK]])


if __name__ == '__main__':
    main()
