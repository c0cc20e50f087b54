#!/usr/bin/env python3
"""Writes the notehead pictures of the drum popup menu (bitmaps 804-811, notehead kinds 0-7:
normal, diamond, triangle, square, x, circled x, cross, slash) as 24-bit BMP files, 18 x 16
pixels, black on white. Run once; the pictures are kept in Stv32App/resources/bitmaps."""
import math
import struct
import sys
from pathlib import Path

W, H = 18, 16
CX, CY = 8.5, 7.5          # centre of the head


def blank():
    return [[1] * W for _ in range(H)]


def plot(img, x, y):
    if 0 <= x < W and 0 <= y < H:
        img[y][x] = 0


def line(img, x0, y0, x1, y1, thick=1):
    steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
    for i in range(steps + 1):
        t = i / steps
        x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
        for dx in range(thick):
            for dy in range(thick):
                plot(img, int(round(x)) + dx, int(round(y)) + dy)


def fill(img, inside):
    for y in range(H):
        for x in range(W):
            if inside(x + 0.5, y + 0.5):
                img[y][x] = 0


def normal(img):          # filled oval, tilted
    a, b, tilt = 5.2, 3.6, math.radians(-20)
    def inside(x, y):
        dx, dy = x - CX, y - CY
        u = dx * math.cos(tilt) - dy * math.sin(tilt)
        v = dx * math.sin(tilt) + dy * math.cos(tilt)
        return (u / a) ** 2 + (v / b) ** 2 <= 1
    fill(img, inside)


def diamond(img):
    fill(img, lambda x, y: abs(x - CX) / 5.5 + abs(y - CY) / 5.5 <= 1)


def triangle(img):
    fill(img, lambda x, y: 2.5 <= y <= 12.5 and abs(x - CX) <= (y - 2.5) * 0.55)


def square(img):
    fill(img, lambda x, y: abs(x - CX) <= 4.5 and abs(y - CY) <= 4.5)


def xhead(img):
    line(img, 4, 3, 13, 12, 2)
    line(img, 13, 3, 4, 12, 2)


def circled_x(img):
    for k in range(360):
        t = math.radians(k)
        plot(img, int(round(CX + 6.2 * math.cos(t) - 0.5)), int(round(CY + 6.2 * math.sin(t) - 0.5)))
    line(img, 5, 4, 12, 11)
    line(img, 12, 4, 5, 11)


def cross(img):
    line(img, 8, 2, 8, 13, 2)
    line(img, 3, 7, 13, 7, 2)


def slash(img):
    line(img, 4, 12, 12, 2, 3)


KINDS = [normal, diamond, triangle, square, xhead, circled_x, cross, slash]


def write_bmp(path, img):
    row = W * 3
    pad = (4 - row % 4) % 4
    data = b''
    for y in reversed(range(H)):
        data += b''.join(b'\xff\xff\xff' if img[y][x] else b'\x00\x00\x00' for x in range(W)) + b'\0' * pad
    header = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    Path(path).write_bytes(header + info + data)


def main(folder):
    for kind, draw in enumerate(KINDS):
        img = blank()
        draw(img)
        write_bmp(Path(folder) / f'DrumHead{kind}.bmp', img)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'Stv32App/resources/bitmaps')
