#!/usr/bin/env python3
"""Draws the program's icons (10 frame, 11 score window, 12 Staff Sheet) and the two frames of
the busy cursor (913, 914) and writes them as .ico and .cur files into Stv32App/resources/icons.
The pictures are plain pixel art made here; run it again after changing a drawing."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "Stv32App", "resources", "icons")
N = 32


def blank(colour=None):
    return [[colour for _ in range(N)] for _ in range(N)]


def rect(img, x0, y0, x1, y1, colour):
    for y in range(max(0, y0), min(N, y1)):
        for x in range(max(0, x0), min(N, x1)):
            img[y][x] = colour


def frame(img, x0, y0, x1, y1, colour):
    rect(img, x0, y0, x1, y0 + 1, colour)
    rect(img, x0, y1 - 1, x1, y1, colour)
    rect(img, x0, y0, x0 + 1, y1, colour)
    rect(img, x1 - 1, y0, x1, y1, colour)


def ellipse(img, cx, cy, rx, ry, colour):
    for y in range(N):
        for x in range(N):
            if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0:
                img[y][x] = colour


BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
PAPER = (250, 248, 236)
BLUE = (32, 64, 160)
GREY = (128, 128, 128)


def staff(img, x0, x1, top, gap, colour=BLACK):
    for i in range(5):
        rect(img, x0, top + i * gap, x1, top + i * gap + 1, colour)


def note(img, x, y, colour=BLACK):
    ellipse(img, x, y, 2.6, 1.9, colour)
    rect(img, x + 2, y - 10, x + 3, y + 1, colour)


def program_icon():
    img = blank()
    rect(img, 2, 2, 30, 30, BLUE)
    rect(img, 4, 4, 28, 28, PAPER)
    staff(img, 5, 27, 9, 4)
    note(img, 11, 21)
    note(img, 19, 17)
    rect(img, 13, 11, 22, 13, BLACK)
    return img


def score_icon():
    img = blank()
    rect(img, 5, 1, 27, 31, PAPER)
    frame(img, 5, 1, 27, 31, GREY)
    staff(img, 7, 25, 5, 2)
    staff(img, 7, 25, 16, 2)
    note(img, 12, 23)
    note(img, 19, 21)
    return img


def staff_sheet_icon():
    img = blank()
    rect(img, 1, 4, 31, 28, WHITE)
    frame(img, 1, 4, 31, 28, BLUE)
    rect(img, 1, 4, 31, 8, BLUE)
    for row in range(4):
        y = 11 + row * 4
        rect(img, 4, y, 12, y + 2, GREY)
        rect(img, 14, y, 28, y + 1, BLACK)
    return img


def hourglass(phase):
    """1: black, 0: white, None: transparent. Sand in the top bulb (phase 0) or the bottom one."""
    img = blank()
    rect(img, 7, 3, 25, 5, 1)
    rect(img, 7, 27, 25, 29, 1)
    for y in range(5, 27):
        half = abs(y - 16)
        w = max(1, half * 7 // 11)
        x0, x1 = 16 - w - 1, 16 + w + 1
        rect(img, x0, y, x1, y + 1, 0)
        img[y][x0] = 1
        img[y][x1 - 1] = 1
        sand = (phase == 0 and 7 <= y < 15) or (phase == 1 and 19 <= y < 26) or 15 <= y <= 17
        if sand and x1 - x0 > 2:
            rect(img, x0 + 1, y, x1 - 1, y + 1, 1)
    return img


def colour_dib(img):
    """32-bit BGRA image with its AND mask, bottom-up, as an icon image block."""
    header = struct.pack("<IiiHHIIiiII", 40, N, 2 * N, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for y in reversed(range(N)):
        for x in range(N):
            c = img[y][x]
            pixels += bytes((c[2], c[1], c[0], 255)) if c else bytes(4)
    return header + bytes(pixels) + and_mask(img)


def and_mask(img):
    mask = bytearray()
    for y in reversed(range(N)):
        row = 0
        for x in range(N):
            if img[y][x] is None:
                row |= 1 << (31 - x)
        mask += struct.pack(">I", row)
    return bytes(mask)


def mono_dib(img):
    """Monochrome cursor image: XOR bits (1 white) and AND mask (1 transparent), bottom-up."""
    header = struct.pack("<IiiHHIIiiII", 40, N, 2 * N, 1, 1, 0, 0, 0, 0, 2, 2)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    xor = bytearray()
    for y in reversed(range(N)):
        row = 0
        for x in range(N):
            if img[y][x] == 0:
                row |= 1 << (31 - x)
        xor += struct.pack(">I", row)
    return header + palette + bytes(xor) + and_mask(img)


def write(name, kind, block, hotspot=(0, 0)):
    # ICONDIR, one ICONDIRENTRY; for a cursor the planes and bit-count fields hold the hot spot.
    a, b = (1, 32) if kind == 1 else hotspot
    data = struct.pack("<HHH", 0, kind, 1) + struct.pack("<BBBBHHII", N, N, 0 if kind == 1 else 2, 0,
                                                         a, b, len(block), 22) + block
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


os.makedirs(OUT, exist_ok=True)
write("Program.ico", 1, colour_dib(program_icon()))
write("Score.ico", 1, colour_dib(score_icon()))
write("StaffSheet.ico", 1, colour_dib(staff_sheet_icon()))
write("Busy1.cur", 2, mono_dib(hourglass(0)), (16, 16))
write("Busy2.cur", 2, mono_dib(hourglass(1)), (16, 16))
