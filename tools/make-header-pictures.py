#!/usr/bin/env python3
"""Draws the pictures of the score window's header bar, rulers and playback cursor:
the three tool buttons (raised, pressed and for screens of few colours), Record, Play
and Stop (raised and pressed), the silence button, the text faces, the page buttons,
the page strip's arrows, the inch and centimetre rulers and the playback cursor's
marks. Writes them into Stv32App/resources/bitmaps."""
import os

import bmp24
from bmp24 import canvas
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, '..', 'Stv32App', 'resources', 'bitmaps')

FACE = (200, 225, 250)
PRESSED = (190, 190, 190)
EDGE = (175, 175, 175)
INK = (0, 0, 0)
WHITE = (255, 255, 255)
RED = (210, 30, 30)
GREEN = (0, 160, 0)


def write_bmp(name, pixels):
    bmp24.write_bmp(os.path.join(OUT, name), pixels)


def button(w, face):
    """A button face 24 high whose top and bottom rows continue the bar's lines."""
    p = canvas(w, 24, face)
    for x in range(w):
        p[0][x] = EDGE
        p[23][x] = EDGE
    for y in range(1, 23):
        p[y][0] = WHITE if face == FACE else (120, 120, 120)
        p[y][w - 1] = (120, 120, 120) if face == FACE else WHITE
    return p


def put(p, x, y, colour):
    if 0 <= y < len(p) and 0 <= x < len(p[0]):
        p[y][x] = colour


def arrow_pointer(p, dx):
    for y in range(12):
        for x in range(0, y // 2 + 1 if y < 9 else 3):
            put(p, 9 + x + dx, 5 + y + dx, INK)
    for k in range(4):
        put(p, 11 + k // 2 + dx, 14 + k + dx, INK)


def eraser(p, dx):
    for y in range(8):
        for x in range(10):
            c = INK if y in (0, 7) or x in (0, 9) else (WHITE if x < 5 else (230, 120, 150))
            put(p, 6 + x + y // 2 + dx, 8 + y + dx, c)


def pencil(p, dx):
    for k in range(12):
        for t in range(3):
            put(p, 7 + k + t + dx, 17 - k + dx, (230, 180, 40) if t == 1 else INK)
    put(p, 6 + dx, 18 + dx, INK)


def dot(p, cx, cy, r, colour):
    for y in range(len(p)):
        for x in range(len(p[0])):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                p[y][x] = colour


def play(p, dx):
    for col in range(10):
        half = (9 - col) // 2 + (9 - col) % 2
        for y in range(12 - half, 12 + half):
            put(p, 8 + col + dx, y + dx, GREEN)


def square(p, dx):
    for y in range(7, 16):
        for x in range(8, 17):
            put(p, x + dx, y + dx, INK)


def silence(p, dx):
    cx, cy = 12 + dx, 11 + dx
    for y in range(len(p)):
        for x in range(len(p[0])):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if 7.5 <= d <= 9.0:
                p[y][x] = RED
    dot(p, cx - 2, cy + 3, 2, INK)
    for y in range(cy - 5, cy + 3):
        put(p, cx, y, INK)
    for k in range(-6, 7):
        put(p, cx + k, cy + k, RED)
        put(p, cx + k + 1, cy + k, RED)


def page(face):
    p = canvas(24, 24, EDGE)
    for y in range(2, 22):
        for x in range(4, 19):
            p[y][x] = face
    for y in range(2, 22):
        p[y][4] = (90, 90, 90)
        p[y][18] = (90, 90, 90)
    for x in range(4, 19):
        p[2][x] = (90, 90, 90)
        p[21][x] = (90, 90, 90)
    for y in range(3, 22):
        p[y][19] = (120, 140, 170)
    return p


def strip_arrow(width, left, face):
    p = button(width, face)
    mid = width // 2
    for col in range(6):
        for y in range(11 - col, 12 + col):
            x = mid - 3 + col if left else mid + 2 - col
            put(p, x, y, INK)
    return p


def ruler(length, horizontal, divisions):
    w, h = (length, 14) if horizontal else (14, length)
    p = canvas(w, h, WHITE)
    for k in range(divisions):
        at = round(k * length / divisions)
        tick = 13 if k == 0 else (7 if k * 2 == divisions else 3)
        for t in range(tick):
            if horizontal:
                put(p, at, 13 - t, INK)
            else:
                put(p, 13 - t, at, INK)
    for i in range(length):
        if horizontal:
            p[13][i] = INK
        else:
            p[i][13] = INK
    return p


def cursor_mark(top, colour):
    p = canvas(13, 7, WHITE)
    for row in range(7):
        half = 6 - row if top else row
        for x in range(6 - half, 7 + half):
            p[row][x] = colour
    return p


def main():
    os.makedirs(OUT, exist_ok=True)
    tools = (arrow_pointer, eraser, pencil)
    for index, draw in enumerate(tools):
        raised = button(24, FACE)
        draw(raised, 0)
        write_bmp('Tool%d.bmp' % index, raised)
        pressed = button(24, PRESSED)
        draw(pressed, 1)
        write_bmp('Tool%dPressed.bmp' % index, pressed)
    for name, draw in (('Record', lambda p, d: dot(p, 12 + d, 11 + d, 5, RED)), ('Play', play),
                       ('Stop', square)):
        raised = button(24, FACE)
        draw(raised, 0)
        write_bmp(name + '.bmp', raised)
        pressed = button(24, PRESSED)
        draw(pressed, 1)
        write_bmp(name + 'Pressed.bmp', pressed)
    up = button(25, FACE)
    silence(up, 0)
    write_bmp('Silence.bmp', up)
    down = button(25, PRESSED)
    silence(down, 1)
    write_bmp('SilencePressed.bmp', down)
    write_bmp('TextFace.bmp', button(56, FACE))
    write_bmp('TextFaceOn.bmp', button(56, PRESSED))
    write_bmp('Page.bmp', page(FACE))
    write_bmp('PageCurrent.bmp', page(WHITE))
    write_bmp('StripLeft.bmp', strip_arrow(26, True, FACE))
    write_bmp('StripRight.bmp', strip_arrow(25, False, FACE))
    write_bmp('RulerInch.bmp', ruler(72, True, 8))
    write_bmp('RulerInchVertical.bmp', ruler(72, False, 8))
    write_bmp('RulerCm.bmp', ruler(29, True, 2))
    write_bmp('RulerCmVertical.bmp', ruler(29, False, 2))
    write_bmp('PlayCursorTop.bmp', cursor_mark(True, (0, 200, 0)))
    write_bmp('PlayCursorBottom.bmp', cursor_mark(False, (0, 200, 0)))
    write_bmp('RecordCursorTop.bmp', cursor_mark(True, (200, 0, 0)))
    write_bmp('RecordCursorBottom.bmp', cursor_mark(False, (200, 0, 0)))


if __name__ == '__main__':
    main()
