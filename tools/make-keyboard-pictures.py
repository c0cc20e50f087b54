#!/usr/bin/env python3
"""Draws the on-screen keyboard's pictures: the 88 keys from A0 to C8 (525 by 41 pixels,
10-pixel white keys, black keys centred on the line between two white keys) and the QWERTY
octave marker (108 by 29 pixels, active and inactive, with its mask), and the Staff Sheet's
play and solo icons. Writes them into Stv32App/resources/bitmaps."""
import os

import bmp24
from bmp24 import canvas
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', 'Stv32App', 'resources', 'bitmaps')

INK = (0, 0, 0)
WHITE = (255, 255, 255)
IVORY = (252, 252, 246)
FRAME = (120, 120, 120)
EBONY = (35, 35, 35)
SHINE = (90, 90, 90)

MARK_X = [4, 9, 14, 24, 29, 34, 39, 44, 54, 59, 64, 69]
BLACK = {1, 4, 6, 9, 11}


def write(name, pixels):
    bmp24.write_bmp(os.path.join(OUT, name), pixels)


def keyboard():
    w, h = 525, 41
    p = canvas(w, h, IVORY)
    for x in range(w):
        p[0][x] = INK
        p[h - 1][x] = INK
    for x in (0, 1, 523, 524):
        for y in range(h):
            p[y][x] = FRAME
    for white in range(53):
        x = 10 * white + 2
        if x < w:
            for y in range(h):
                p[y][x] = INK
    for key in range(88):
        s = key % 12
        if s not in BLACK:
            continue
        centre = MARK_X[s] + 70 * (key // 12) + 3
        for y in range(0, 23):
            for x in range(centre - 3, centre + 4):
                p[y][x] = EBONY
        for y in range(1, 20):
            p[y][centre - 2] = SHINE
    return p


def marker(colour):
    """A bracket under the eighteen QWERTY keys (C to F of the next octave) with a tick
    under every white key; black where the keyboard shows through."""
    w, h = 108, 29
    p = canvas(w, h, INK)
    for y in range(4, 10):
        for x in range(2, w - 2):
            p[y][x] = colour
    for white in range(11):
        x = 10 * white + 3
        for y in range(0, 4):
            for dx in range(-1, 2):
                if 0 <= x + dx < w and abs(dx) <= y:
                    p[y][x + dx] = colour
    # A handle to grab and drag.
    for y in range(10, 26):
        for x in range(46, 62):
            if abs(x - 53.5) + abs(y - 17.5) < 9:
                p[y][x] = colour
    return p


def mask(pixels):
    return [[WHITE if c == INK else INK for c in row] for row in pixels]


def play_icon(fill, edge):
    w, h = 6, 11
    p = canvas(w, h, WHITE)
    for y in range(h):
        reach = min(y, h - 1 - y)
        for x in range(0, reach + 1):
            if x < w:
                border = x == reach or x == 0
                p[y][x] = edge if border else fill
    return p


def solo_icon():
    w = h = 11
    p = canvas(w, h, WHITE)
    for y in range(h):
        for x in range(w):
            d = ((x - 5) ** 2 + (y - 5) ** 2) ** 0.5
            if d <= 5.2:
                p[y][x] = (200, 40, 40) if d > 4.2 else (250, 200, 40)
    for x, y in [(4, 3), (5, 3), (6, 3), (3, 4), (4, 5), (5, 5), (6, 5), (7, 6), (4, 7), (5, 7), (6, 7)]:
        p[y][x] = INK
    return p


if __name__ == '__main__':
    write('Keyboard.bmp', keyboard())
    on = marker((40, 90, 210))
    write('KeyboardMarkerOn.bmp', on)
    write('KeyboardMarkerOff.bmp', marker((160, 160, 160)))
    write('KeyboardMarkerMask.bmp', mask(on))
    write('StaffPlay.bmp', play_icon((0, 170, 0), (0, 100, 0)))
    write('StaffPlayMuted.bmp', play_icon((200, 200, 200), (140, 140, 140)))
    write('StaffPlayOff.bmp', play_icon(WHITE, (200, 200, 200)))
    write('StaffSolo.bmp', solo_icon())
